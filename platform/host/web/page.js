// The page layer of the web host: the canvas, the console under it, the keys, Web Audio, the
// start overlay, the tab's visibility and the run folder in IndexedDB; on a phone or a tablet the
// touch controls and the name field (touch_controls.js) laid out around the picture
// (touch_layout.js), and everywhere gamepads (gamepad.js), the screen kept awake in a game and
// the page kept for offline play (offline.js). The game itself is the module built from app/web
// (spindropper.js and spindropper.wasm); its web host calls the functions of `page` below through
// web_host_library.js, and the page's handlers call the host through the functions the module
// exports.
//
// One thread: the program runs until its host waits, then gives the browser its turn until the
// deadline or a key (ASYNCIFY). Timers wake it through a message, so that the browser's clamping
// of deeply nested timers never delays a retrace.

(function () {
  'use strict';

  // The game's run folder, which the program is given as it starts. It is also the name of the
  // IndexedDB database that keeps every player's table: renamed, the tables already stored would
  // no longer be found (the browser test holds the name).
  const RUN_FOLDER = '/spindropper';
  const DATA_FILE = 'SPINDRP.DAT';
  const WIDTH = 320;
  const HEIGHT = 200;
  // The speaker's square wave, as loud beside the samples as on the desktop.
  const TONE_GAIN = 3000 / 32768;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const consoleText = document.getElementById('console');
  const status = document.getElementById('status');
  const fullscreenButton = document.getElementById('fullscreen');
  const againButton = document.getElementById('again');
  const consoleButton = document.getElementById('console-button');
  const bar = document.getElementById('bar');

  const touchMove = document.getElementById('touch-move');
  const touchAct = document.getElementById('touch-act');
  const touch = SpindropperTouch.create({
    move: touchMove,
    act: touchAct,
    pressKey: function (code, key, shift) {
      pressKey(code, key, shift ? 1 : 0, false);
    },
    typeText: typeText,
    changed: function () {
      layout();
    },
  });

  // A low-latency canvas: frames go to the screen without waiting on the page's compositing,
  // which costs the renderer about half its time otherwise.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const image = context.createImageData(WIDTH, HEIGHT);

  let module = null;
  let state = 'loading'; // loading, ready, running, ended
  let audio = null;
  let storage = 'none'; // none, indexeddb, memory

  // What the tests and the benchmark read: frames shown, their gaps, the rows and pixels of them
  // painted and the frames that changed nothing, the time the program ran and the time of it
  // spent putting frames on the canvas, the saves stored; and frameWatch, which a benchmark may
  // set to see each frame put (its pixels and the time).
  const stats = {
    presents: 0,
    paintedRows: 0,
    paintedPixels: 0,
    unchangedFrames: 0,
    firstPresentMs: null,
    lastPresentMs: null,
    maxGapMs: 0,
    runningMs: 0,
    canvasMs: 0,
    sinceMs: performance.now(),
    filesStored: 0,
    frameWatch: null,
  };
  function resetStats() {
    stats.presents = 0;
    stats.paintedRows = 0;
    stats.paintedPixels = 0;
    stats.unchangedFrames = 0;
    stats.lastPresentMs = null;
    stats.maxGapMs = 0;
    stats.runningMs = 0;
    stats.canvasMs = 0;
    stats.sinceMs = performance.now();
  }

  function setState(next) {
    state = next;
    document.body.dataset.state = next;
  }

  // --- The sleep: one wake pending at a time -----------------------------------------------

  let pendingWake = null;
  let pendingTimer = 0;
  let awakeSinceMs = 0;
  const wakeChannel = new MessageChannel();
  wakeChannel.port1.onmessage = function () {
    const wake = pendingWake;
    if (!wake) return;
    pendingWake = null;
    clearTimeout(pendingTimer);
    awakeSinceMs = performance.now();
    wake();
  };
  function wakeSoon() {
    if (pendingWake) wakeChannel.port2.postMessage(0);
  }

  // --- The calls of the web host -----------------------------------------------------------

  const page = {
    sleepUntil: function (wakeMs, wakeUp) {
      const now = performance.now();
      stats.runningMs += now - awakeSinceMs;
      pendingWake = wakeUp;
      if (Number.isFinite(wakeMs)) {
        const delayMs = Math.max(0, Math.ceil(wakeMs - now));
        pendingTimer = setTimeout(function () {
          wakeChannel.port2.postMessage(0);
        }, delayMs);
      }
    },

    writeConsole: function (text) {
      consoleText.textContent += text.replace(/\r\n/g, '\n').replace(/\r/g, '');
      consoleText.scrollTop = consoleText.scrollHeight;
    },

    showCanvas: function (shown) {
      canvas.hidden = !shown;
    },

    // A frame at its retrace: only the rectangle it changed is painted, and a frame the same as
    // the one before leaves the canvas alone, so the browser composites nothing new for it.
    putFrame: function (rgba, x, y, width, height) {
      const start = performance.now();
      if (width > 0 && height > 0) {
        const from = y * WIDTH * 4;
        const to = (y + height) * WIDTH * 4;
        image.data.set(rgba.subarray(from, to), from);
        context.putImageData(image, 0, 0, x, y, width, height);
        stats.paintedRows += height;
        stats.paintedPixels += width * height;
      } else {
        stats.unchangedFrames++;
      }
      const end = performance.now();
      stats.canvasMs += end - start;
      if (stats.firstPresentMs === null) stats.firstPresentMs = end;
      if (stats.lastPresentMs !== null) {
        stats.maxGapMs = Math.max(stats.maxGapMs, start - stats.lastPresentMs);
      }
      stats.lastPresentMs = start;
      stats.presents++;
      if (stats.frameWatch) stats.frameWatch(rgba, end);
    },

    hasAudio: function () {
      return audio !== null;
    },

    // A new sample replaces the one that plays, as on the card.
    playSample: function (bytes, rateHz) {
      if (!audio) return;
      if (audio.source) {
        audio.source.onended = null;
        audio.source.stop();
        audio.source.disconnect();
        audio.source = null;
      }
      if (bytes.length === 0 || rateHz <= 0) return;
      // Web Audio takes buffers of 3000 Hz and more; a slower sample is stretched to twice, four
      // times... its length at twice, four times its rate.
      let repeat = 1;
      while (rateHz * repeat < 3000) repeat *= 2;
      let buffer;
      try {
        buffer = audio.context.createBuffer(1, bytes.length * repeat, rateHz * repeat);
      } catch (error) {
        return; // a rate Web Audio cannot play: the card stays silent, the game goes on
      }
      const samples = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++) samples[i] = (bytes[(i / repeat) | 0] - 128) / 128;
      const source = audio.context.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.context.destination);
      source.onended = function () {
        if (audio && audio.source === source) audio.source = null;
        source.disconnect();
      };
      source.start();
      audio.source = source;
    },

    setTone: function (frequencyHz) {
      if (!audio) return;
      if (!audio.tone) {
        if (!(frequencyHz > 0)) return;
        const oscillator = audio.context.createOscillator();
        const gain = audio.context.createGain();
        oscillator.type = 'square';
        gain.gain.value = 0;
        oscillator.connect(gain);
        gain.connect(audio.context.destination);
        oscillator.start();
        audio.tone = { oscillator: oscillator, gain: gain };
      }
      const now = audio.context.currentTime;
      if (frequencyHz > 0) audio.tone.oscillator.frequency.setValueAtTime(frequencyHz, now);
      audio.tone.gain.gain.setValueAtTime(frequencyHz > 0 ? TONE_GAIN : 0, now);
    },

    // The tab hidden, or half a second with nothing to hear: the audio rests.
    suspendAudio: function (suspended) {
      if (!audio) return;
      audio.resting = suspended;
      (suspended ? audio.context.suspend() : audio.context.resume()).catch(function () {});
    },

    storeFiles: storeFiles,

    // The same picture for a second, or a change after it: no gamepad is looked for on a still
    // screen unless one is in use.
    screenStill: function (still) {
      screenStill = still;
      lookForGamepads();
    },

    // What the game's key loop waits for: the touch controls show those keys, and the screen
    // stays awake from the start of a game until a screen waits for Enter or an answer.
    showKeys: function (wanted, answers) {
      touch.showKeys(wanted, answers);
      const WANTED = SpindropperTouch.WANTED;
      inPlay = wanted === WANTED.play;
      lookForGamepads();
      if (wanted === WANTED.play) keepAwake(true);
      else if (wanted === WANTED.enter || wanted === WANTED.answer) keepAwake(false);
    },

    // The world table's (world.js): the run so far to send, a watched replay's frames and pace.
    worldReplay: function (text, endsByMs, whole) {
      if (window.spindropperWorld) window.spindropperWorld.replay(text, endsByMs, whole);
    },
    watched: function (event, number, hash) {
      if (window.spindropperWorld) window.spindropperWorld.watched(event, number, hash);
    },

    programEnded: function (exitCode) {
      setState('ended');
      touch.setRunning(false);
      keepAwake(false);
      lookForGamepads();
      page.setTone(0);
      page.playSample(new Uint8Array(0), 0);
      document.body.dataset.exitCode = String(exitCode);
      status.textContent = 'The program ended with exit code ' + exitCode + '.';
      againButton.hidden = false;
    },
  };

  // --- The run folder: IndexedDB under /spindropper ----------------------------------------

  function syncFiles(populate) {
    return new Promise(function (resolve, reject) {
      module.FS.syncfs(populate, function (error) {
        if (error) reject(error);
        else resolve();
      });
    });
  }

  let storing = false;
  let storeAgain = false;
  // Stores the run folder after a save; saves that come while one is stored follow it.
  function storeFiles() {
    if (storage !== 'indexeddb') return;
    if (storing) {
      storeAgain = true;
      return;
    }
    storing = true;
    syncFiles(false)
      .then(function () {
        stats.filesStored++;
        document.body.dataset.filesStored = String(stats.filesStored);
      })
      .catch(function (error) {
        status.textContent = 'The high scores could not be stored in this browser: ' + error;
      })
      .finally(function () {
        storing = false;
        if (storeAgain) {
          storeAgain = false;
          storeFiles();
        }
      });
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // Fills the run folder before the game starts: the table and the data file from IndexedDB,
  // and the served data file written only when it differs from the stored one, so that it is
  // stored once and not again on every visit.
  async function prepareFiles() {
    const FS = module.FS;
    FS.mkdir(RUN_FOLDER);
    try {
      FS.mount(FS.filesystems.IDBFS, {}, RUN_FOLDER);
      await syncFiles(true);
      storage = 'indexeddb';
    } catch (error) {
      storage = 'memory';
      status.textContent = 'This browser keeps no files for the page: the high scores last ' +
        'until it is closed.';
    }
    const path = RUN_FOLDER + '/' + DATA_FILE;
    let stored = null;
    try {
      stored = FS.readFile(path);
    } catch (error) {
      stored = null;
    }
    let served = null;
    try {
      const response = await fetch(DATA_FILE);
      if (response.ok) served = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      served = null; // offline: the stored copy, if any, plays
    }
    const kept = served !== null && stored !== null && sameBytes(stored, served);
    if (served && !kept) {
      FS.writeFile(path, served);
      if (storage === 'indexeddb') await syncFiles(false).catch(function () {});
    }
    // For the tests: whether this visit wrote the data file or found it stored already.
    document.body.dataset.dataFile = kept ? 'kept' : served ? 'written' : stored ? 'offline' : 'missing';
  }

  // --- The layout: the picture and, on a phone, the touch controls ----------------------------

  // On a phone or a tablet the screen is the game's: the picture and the controls laid out
  // within its safe area (touch_layout.js). Elsewhere the page flows as a document.
  function phoneScreen() {
    return touch.touching || Math.min(window.innerWidth, window.innerHeight) < 600;
  }

  // The safe area's insets, as the browser gives them to CSS (style.css pads this probe by them).
  const insetProbe = document.createElement('div');
  insetProbe.id = 'safe-area';
  document.body.appendChild(insetProbe);
  function safeInsets() {
    const style = getComputedStyle(insetProbe);
    return {
      top: parseFloat(style.paddingTop) || 0,
      right: parseFloat(style.paddingRight) || 0,
      bottom: parseFloat(style.paddingBottom) || 0,
      left: parseFloat(style.paddingLeft) || 0,
    };
  }

  function place(element, rect, offset) {
    element.style.left = rect.x + offset.x + 'px';
    element.style.top = rect.y + offset.y + 'px';
    element.style.width = rect.width + 'px';
    element.style.height = rect.height + 'px';
  }

  function layout() {
    const phone = phoneScreen();
    document.body.classList.toggle('phone', phone);
    const placed = [stage, bar, touchMove, touchAct];
    if (phone) {
      // The part of the page the player sees, above a system keyboard that is up.
      const viewport = window.visualViewport;
      const view = viewport
        ? { width: viewport.width, height: viewport.height }
        : { width: window.innerWidth, height: window.innerHeight };
      const offset = viewport ? { x: viewport.offsetLeft, y: viewport.offsetTop } : { x: 0, y: 0 };
      const plan = SpindropperLayout.phoneLayout(view, safeInsets(), touch.shown);
      document.body.dataset.layout = plan.kind;
      document.body.style.setProperty('--touch-button', plan.button + 'px');
      place(stage, plan.stage, offset);
      place(bar, plan.bar, offset);
      place(touchMove, plan.move, offset);
      place(touchAct, plan.act, offset);
    } else {
      delete document.body.dataset.layout;
      for (const element of placed) element.removeAttribute('style');
    }
    placeCanvas();
  }

  // The canvas in its stage, by the desktop window's letterbox rule.
  function placeCanvas() {
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    let rect;
    if (module) {
      const at = module._spindropper_fit_picture(width, height) >> 2;
      rect = module.HEAP32.subarray(at, at + 4);
    } else {
      const fitWidth = Math.min(width, Math.floor((height * 4) / 3));
      const fitHeight = Math.floor((fitWidth * 3) / 4);
      rect = [(width - fitWidth) >> 1, (height - fitHeight) >> 1, fitWidth, fitHeight];
    }
    canvas.style.left = rect[0] + 'px';
    canvas.style.top = rect[1] + 'px';
    canvas.style.width = rect[2] + 'px';
    canvas.style.height = rect[3] + 'px';
  }

  // The picture alone on a desktop; on a phone the whole page, controls and all, turned
  // landscape where the browser allows it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
      return;
    }
    const phone = phoneScreen();
    const element = phone ? document.documentElement : stage;
    if (!element.requestFullscreen) return;
    element.requestFullscreen({ navigationUI: 'hide' }).then(function () {
      if (phone && screen.orientation && screen.orientation.lock) {
        return screen.orientation.lock('landscape');
      }
    }).catch(function () {});
  }

  function onFullscreenChange() {
    if (!document.fullscreenElement && screen.orientation && screen.orientation.unlock) {
      try {
        screen.orientation.unlock();
      } catch (error) {
        // never locked
      }
    }
    layout();
  }

  // --- The screen kept awake through a game ------------------------------------------------

  // A game played with a gamepad or a keyboard has no touches to keep a phone's screen on, so the
  // page holds a wake lock from the start of a game until a screen waits for Enter or an answer.
  // The browser lets it go while the page is hidden; it is taken again when the page shows.
  let wakeWanted = false;
  let wakeLock = null;
  let wakeAsking = false;
  function showWakeLock(word) {
    document.body.dataset.wakeLock = word;
  }
  function takeWakeLock() {
    if (!wakeWanted || wakeLock || wakeAsking || document.hidden) return;
    if (!navigator.wakeLock) {
      showWakeLock('unsupported');
      return;
    }
    wakeAsking = true;
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeAsking = false;
      if (!wakeWanted) {
        lock.release().catch(function () {});
        return;
      }
      wakeLock = lock;
      showWakeLock('held');
      lock.addEventListener('release', function () {
        if (wakeLock === lock) wakeLock = null;
        showWakeLock('released');
      });
    }, function () {
      wakeAsking = false;
      showWakeLock('refused');
    });
  }
  function keepAwake(on) {
    wakeWanted = on;
    if (on) {
      takeWakeLock();
    } else if (wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      lock.release().catch(function () {});
    }
  }

  // --- Keys ---------------------------------------------------------------------------------

  let keyText = 0; // two 64-byte strings in the module's memory: the code and the key

  function keyModifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.metaKey ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
  }

  // The one key path, for the keyboard's keys, the touch controls' and the name field's: the web
  // host answers what the page does with the key (0 the browser's, 1 taken, 2 fullscreen).
  function pressKey(code, key, modifiers, repeat) {
    if (state !== 'running') return 0;
    module.stringToUTF8(code, keyText, 64);
    module.stringToUTF8(key, keyText + 64, 64);
    const action = module._spindropper_key_down(keyText, keyText + 64, modifiers, repeat ? 1 : 0);
    if (action !== 0) wakeSoon();
    return action;
  }

  // The name field's text, a character at a time, through the same code page 850 table.
  function typeText(text) {
    if (state !== 'running') return;
    for (const character of text) {
      module.stringToUTF8(character, keyText, 64);
      module._spindropper_type_text(keyText);
    }
    wakeSoon();
  }

  function onKeyDown(event) {
    if (state === 'ready') {
      if (event.ctrlKey || event.altKey || event.metaKey || /^F\d+$/.test(event.code)) return;
      event.preventDefault();
      start();
      return;
    }
    if (state !== 'running' || event.isComposing) return;
    // In the name field the keys edit the field, which gives the game its text; Enter ends it.
    if (event.target === touch.field && event.key !== 'Enter') return;
    const action = pressKey(event.code, event.key, keyModifiers(event), event.repeat);
    if (action === 0) return;
    event.preventDefault();
    if (action === 2) toggleFullscreen();
  }

  // A phone's browser lets a page sound only from the end of a touch or from a key: the first of
  // them lets the audio run (the start overlay opened it at the touch's beginning), unless the web
  // host is resting it.
  function unlockAudio() {
    if (!audio || audio.resting || audio.context.state === 'running') return;
    audio.context.resume().catch(function () {});
  }

  // A gamepad is looked for while the game's screen moves, but not in play: listening for one
  // costs chromium a point of a core, as much as a fifth of the picture's own cost. A gamepad is
  // found at its first button on the title, on the ready screen's banner or on the curtains of a
  // game over, and looked at from then on for as long as it stays connected.
  let screenStill = false;
  let inPlay = false;
  function lookForGamepads() {
    gamepads.listen(state === 'running' && !screenStill && !inPlay);
  }

  function onGamepad(call) {
    return function (pad, a, b) {
      if (state !== 'running') return;
      call(pad, a, b);
      wakeSoon();
    };
  }

  function onVisibilityChange() {
    if (!document.hidden) takeWakeLock();
    if (state !== 'running') return;
    module._spindropper_set_hidden(document.hidden ? 1 : 0);
    wakeSoon();
  }

  // --- Start --------------------------------------------------------------------------------

  function openAudio() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio = { context: new AudioContextClass(), source: null, tone: null, resting: false };
      audio.context.resume().catch(function () {});
    } catch (error) {
      audio = null;
    }
  }

  // The player's click or key: it lets the page play sound, and the game begins. A world
  // table's page first asks for the run's ticket (for at most a second) or the replay to watch.
  async function start() {
    if (state !== 'ready') return;
    openAudio();
    overlay.hidden = true;
    canvas.focus();
    setState('running');
    touch.setRunning(true);
    lookForGamepads();
    keyText = module._malloc(128);
    const world = window.spindropperWorld;
    const more = world ? await world.startArguments(module, RUN_FOLDER) : [];
    awakeSinceMs = performance.now();
    resetStats();
    stats.startMs = awakeSinceMs;
    module.callMain([RUN_FOLDER].concat(more));
    if (document.hidden) onVisibilityChange();
  }

  async function load() {
    setState('loading');
    try {
      // A world table's page plays the module with the world's code (world.js loads it).
      const factory = window.spindropperWorld
        ? await window.spindropperWorld.moduleFactory()
        : SpindropperModule;
      module = await factory({
        noInitialRun: true,
        spindropperPage: page,
        print: function (text) {
          console.log(text);
        },
        printErr: function (text) {
          console.warn(text);
        },
      });
      await prepareFiles();
    } catch (error) {
      overlayText.textContent = 'The game could not be loaded: ' + error;
      return;
    }
    layout();
    overlayText.textContent = (window.spindropperWorld && window.spindropperWorld.startText()) ||
      (touch.touching ? 'Tap to start' : 'Click or press a key to start');
    setState('ready');
    SpindropperOffline.register({
      idle: function () {
        return state === 'ready';
      },
      say: function (text) {
        status.textContent = text;
      },
    });
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('resize', layout);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', layout);
    window.visualViewport.addEventListener('scroll', layout);
  }
  document.addEventListener('fullscreenchange', onFullscreenChange);
  for (const type of ['pointerup', 'touchend', 'keydown']) {
    window.addEventListener(type, unlockAudio, true);
  }
  const gamepads = SpindropperGamepad.create({
    buttonDown: onGamepad(function (pad, button) {
      module._spindropper_pad_button(pad, button);
    }),
    stickMoved: onGamepad(function (pad, axis, value) {
      module._spindropper_pad_stick(pad, axis, value);
    }),
    gone: function (pad) {
      if (state === 'running') module._spindropper_pad_gone(pad);
    },
    used: function () {
      touch.setTouching(false);
    },
  });
  document.addEventListener('visibilitychange', onVisibilityChange);
  overlay.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    start();
  });
  fullscreenButton.addEventListener('click', function () {
    fullscreenButton.blur();
    toggleFullscreen();
  });
  againButton.addEventListener('click', function () {
    location.reload();
  });
  // On a phone the console folds away behind its button, and a tap on it folds it again.
  function foldConsole(open) {
    document.body.classList.toggle('console-open', open);
    consoleButton.setAttribute('aria-expanded', String(open));
  }
  consoleButton.addEventListener('click', function () {
    foldConsole(!document.body.classList.contains('console-open'));
  });
  consoleText.addEventListener('click', function () {
    if (document.body.classList.contains('phone')) foldConsole(false);
  });

  window.spindropper = {
    stats: stats,
    resetStats: resetStats,
    get state() {
      return state;
    },
    // 'running' or 'suspended' (a hidden tab, a still and silent screen); null without audio.
    get audioState() {
      return audio ? audio.context.state : null;
    },
    gamepads: gamepads,
  };

  layout();
  load();
})();
