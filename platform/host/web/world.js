// The world table on the page, when the page is served by a world table's server
// (spindropper-server --web): the table and today's beside the canvas, a ticket for each run
// (asked for when the player starts, for at most a second: without one the game plays as always
// and nothing is sent), the runs sent to the server after each game whose table took a new entry,
// and ?watch=ID, a replay of the table played in the canvas. Everything goes to the page's own
// origin; a run that cannot be sent waits in the browser's storage and goes at the next visit.
//
// page.js asks `window.spindropperWorld` for the program's arguments before it starts it, and
// passes on what the program tells of the world (worldReplay, watched).

(function () {
  'use strict';

  const TICKET_WAIT_MS = 1000;
  const OUTBOX_KEY = 'spindropper-world-outbox';
  const FIRST_RETRY_MS = 30000;
  const LONGEST_RETRY_MS = 300000;
  const TABLE_REFRESH_MS = 30000;
  // How long the page waits at load for its server to show a table before it plays without one.
  const TABLE_WAIT_MS = 3000;

  const panel = document.getElementById('world');
  const params = new URLSearchParams(location.search);
  const watchId = params.get('watch');
  const watching = watchId !== null && /^[A-Za-z0-9_-]{1,64}$/.test(watchId);

  // What the tests read: whether a table answered, the runs stored and refused, the frames of a
  // watched replay's hash lines and the watcher's speed.
  const state = {
    available: false,
    ticket: null,
    stored: [],
    refused: [],
    watchedFrames: [],
    watchSpeed: 1,
    watchPaused: false,
  };
  let ticketAtMs = 0;
  let storedRuns = new Set();
  let retryMs = FIRST_RETRY_MS;
  let sendTimer = 0;

  function say(text) {
    const line = document.getElementById('world-status');
    if (line) line.textContent = text;
  }

  function setData(name, value) {
    document.body.dataset[name] = String(value);
  }

  // --- Requests to the page's own server -----------------------------------------------------

  async function request(path, options, timeoutMs) {
    const controller = new AbortController();
    const timer = setTimeout(function () {
      controller.abort();
    }, timeoutMs);
    try {
      return await fetch(path, Object.assign({ signal: controller.signal, cache: 'no-store' },
        options));
    } finally {
      clearTimeout(timer);
    }
  }

  // The reason of a refusal: {"error": CODE, "reason": TEXT}.
  async function reasonOf(response) {
    try {
      const body = await response.json();
      const text = body.reason || body.error || '';
      return body.error && body.reason ? text + ' (' + body.error + ')' : text;
    } catch (error) {
      return 'the server answered ' + response.status;
    }
  }

  // --- The tables ----------------------------------------------------------------------------

  function showTable(id, entries) {
    const body = document.querySelector('#' + id + ' tbody');
    body.replaceChildren();
    if (entries.length === 0) {
      const row = body.insertRow();
      const cell = row.insertCell();
      cell.colSpan = 4;
      cell.className = 'world-empty';
      cell.textContent = 'No entries yet';
      return;
    }
    for (const entry of entries) {
      const row = body.insertRow();
      row.insertCell().textContent = String(entry.rank);
      row.insertCell().textContent = String(entry.name);
      row.insertCell().textContent = String(entry.time);
      const watch = row.insertCell();
      const replay = String(entry.replay || '');
      if (/^[A-Za-z0-9_-]{1,64}$/.test(replay)) {
        const link = document.createElement('a');
        link.href = '?watch=' + replay;
        link.textContent = 'watch';
        link.title = 'Watch this run';
        watch.append(link);
      }
    }
  }

  async function refreshTables(timeoutMs = 10000) {
    try {
      const [all, today] = await Promise.all([
        request('api/v1/table?limit=10', {}, timeoutMs),
        request('api/v1/table?day=today&limit=10', {}, timeoutMs),
      ]);
      if (!all.ok || !today.ok) return false;
      showTable('world-all', (await all.json()).entries || []);
      showTable('world-today', (await today.json()).entries || []);
      setData('worldTables', 'shown');
      return true;
    } catch (error) {
      return false;
    }
  }

  // --- The outbox: runs waiting to be sent, in the browser's storage ----------------------------

  function loadOutbox() {
    try {
      const stored = JSON.parse(localStorage.getItem(OUTBOX_KEY) || '{}');
      return stored && typeof stored === 'object' ? stored : {};
    } catch (error) {
      return {};
    }
  }

  function saveOutbox(outbox) {
    try {
      localStorage.setItem(OUTBOX_KEY, JSON.stringify(outbox));
    } catch (error) {
      say('This browser keeps no runs to send later: ' + error);
    }
    setData('worldWaiting', Object.keys(outbox).length);
  }

  function keep(ticket, replay, dueAtMs) {
    const outbox = loadOutbox();
    outbox[ticket] = { replay: replay, dueAt: dueAtMs };
    saveOutbox(outbox);
    scheduleSend();
  }

  function scheduleSend() {
    clearTimeout(sendTimer);
    const outbox = loadOutbox();
    const dues = Object.values(outbox).map(function (run) {
      return run.dueAt;
    });
    if (dues.length === 0) return;
    const waitMs = Math.max(0, Math.min.apply(null, dues) - Date.now());
    sendTimer = setTimeout(sendDue, waitMs);
  }

  let sending = false;
  async function sendDue() {
    if (sending) return;
    sending = true;
    let failed = false;
    try {
      const outbox = loadOutbox();
      for (const ticket of Object.keys(outbox)) {
        const run = outbox[ticket];
        if (run.dueAt > Date.now()) continue;
        let response;
        try {
          response = await request('api/v1/replays', {
            method: 'POST',
            headers: { 'Content-Type': 'text/plain; charset=utf-8' },
            body: run.replay,
          }, 20000);
        } catch (error) {
          failed = true;
          continue;
        }
        const now = loadOutbox();
        const replaced = now[ticket] && now[ticket].replay !== run.replay;
        if (response.status === 202 || response.status === 201 || response.status === 200) {
          const id = (await response.json().catch(function () {
            return {};
          })).id;
          state.stored.push(String(id));
          storedRuns.add(ticket);
          say('Your run is in the world table' + (id ? ' (replay ' + id + ')' : '') + '.');
        } else if (response.status >= 400 && response.status < 500 && response.status !== 408 &&
          response.status !== 429) {
          const reason = await reasonOf(response);
          state.refused.push(reason);
          say('The world table refused your run: ' + reason);
        } else {
          failed = true;
          continue;
        }
        // A newer replay of the run, kept while this one went, stays to go next.
        if (!replaced) {
          delete now[ticket];
          saveOutbox(now);
        }
        setData('worldStored', state.stored.length);
        setData('worldRefused', state.refused.length);
        refreshTables();
      }
    } finally {
      sending = false;
    }
    if (failed) {
      say('Your run could not be sent yet; it goes again later, or at your next visit.');
      clearTimeout(sendTimer);
      sendTimer = setTimeout(sendDue, retryMs);
      retryMs = Math.min(retryMs * 2, LONGEST_RETRY_MS);
    } else {
      retryMs = FIRST_RETRY_MS;
      scheduleSend();
    }
  }

  // --- The data file's hash, as a replay's first line names it (FNV-1a, 64 bits) --------------

  function dataFileHash(bytes) {
    let hash = 0xcbf29ce484222325n;
    const prime = 0x100000001b3n;
    const mask = 0xffffffffffffffffn;
    for (let i = 0; i < bytes.length; i++) {
      hash = ((hash ^ BigInt(bytes[i])) * prime) & mask;
    }
    return hash.toString(16).padStart(16, '0');
  }

  // --- What page.js asks ---------------------------------------------------------------------

  // The module with the world's code, once it has loaded.
  function loadWorldModule() {
    return new Promise(function (resolve, reject) {
      const script = document.createElement('script');
      script.src = 'spindropper-world.js';
      script.onload = function () {
        resolve(window.SpindropperWorldModule);
      };
      script.onerror = function () {
        reject(new Error('spindropper-world.js could not be loaded'));
      };
      document.head.append(script);
    });
  }

  let available = null;

  window.spindropperWorld = {
    state: state,

    // The module page.js starts: the one with the world's code where the server keeps a table,
    // else the plain one.
    moduleFactory: async function () {
      if (await available) {
        try {
          return await loadWorldModule();
        } catch (error) {
          state.available = false;
          say(error.message + ': the page plays without the world table.');
        }
      }
      return window.SpindropperModule;
    },

    // The start overlay's words, when the page has something to say of the world.
    startText: function () {
      return watching ? 'Click or press a key to watch replay ' + watchId : null;
    },

    // The program's arguments after the run folder: the watched replay's, the ticket's, or none.
    startArguments: async function (module, runFolder) {
      if (watching) {
        try {
          const response = await request('api/v1/replays/' + watchId + '/file', {}, 15000);
          if (!response.ok) throw new Error(await reasonOf(response));
          module.FS.writeFile('/watch.replay', await response.text());
          say('Watching replay ' + watchId + ': Space pauses, → faster, ← slower, Esc ends.');
          return ['--watch', '/watch.replay'];
        } catch (error) {
          say('The replay ' + watchId + ' could not be fetched: ' + error.message);
          return ['--watch', '/no-such-replay'];
        }
      }
      if (!state.available) return [];
      const today = document.getElementById('world-today-seed').checked;
      let ticket;
      try {
        const response = await request('api/v1/runs', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ seed: today ? 'today' : 'fresh' }),
        }, TICKET_WAIT_MS);
        if (response.status !== 201 && response.status !== 200) throw new Error(await reasonOf(response));
        ticket = await response.json();
      } catch (error) {
        say('No ticket from the world table (' + (error.name === 'AbortError'
          ? 'no answer within a second' : error.message) + '): this run plays as always.');
        return [];
      }
      const valid = typeof ticket.ticket === 'string' && /^[A-Za-z0-9._-]{1,512}$/.test(ticket.ticket) &&
        Number.isInteger(ticket.seed) && ticket.seed >= 0 && ticket.seed < 8640000;
      if (!valid) {
        say('The world table\'s ticket is not one a run can carry: this run plays as always.');
        return [];
      }
      let hash = null;
      try {
        hash = dataFileHash(module.FS.readFile(runFolder + '/SPINDRP.DAT'));
      } catch (error) {
        hash = null; // no data file: the game says so itself
      }
      if (ticket.data !== hash) {
        say('The world table plays with another data file: this run plays as always.');
        return [];
      }
      state.ticket = ticket.ticket;
      ticketAtMs = Date.now();
      say(today ? 'Playing today\'s spiders for the world table.' : 'Playing for the world table.');
      return ['--world-ticket', ticket.ticket, '--world-seed', String(ticket.seed)];
    },

    // The run so far after a game whose table took a new entry, or the whole run the player
    // quit: into the outbox, to go once as much time has passed since the ticket as it lasts.
    replay: function (text, endsByMs, whole) {
      if (!state.ticket) return;
      if (whole) {
        // The last entry has gone already: the whole run holds nothing more.
        if (storedRuns.has(state.ticket) && !loadOutbox()[state.ticket]) return;
        keep(state.ticket, text, Date.now());
        return;
      }
      storedRuns.delete(state.ticket);
      keep(state.ticket, text, ticketAtMs + endsByMs + 1000);
      say('Your run goes to the world table in a few seconds.');
    },

    watched: function (event, number, hash) {
      if (event === 0) {
        state.watchedFrames.push({ retrace: number, hash: hash });
      } else {
        state.watchPaused = event === 1;
        if (event === 2) state.watchSpeed = number;
        say(state.watchPaused ? 'Paused (Space goes on).' : 'Watching at ' + state.watchSpeed + 'x.');
      }
      setData('watchSpeed', state.watchPaused ? 0 : state.watchSpeed);
    },
  };

  // --- At load: is there a table here? -------------------------------------------------------

  function foldForSmallScreens() {
    const wide = window.matchMedia('(min-width: 1300px)');
    const follow = function () {
      panel.open = wide.matches;
    };
    follow();
    wide.addEventListener('change', follow);
  }

  async function start() {
    if (!panel || !(await refreshTables(TABLE_WAIT_MS))) {
      setData('world', 'none');
      return false;
    }
    state.available = true;
    panel.hidden = false;
    document.body.classList.add('with-world');
    foldForSmallScreens();
    setData('world', watching ? 'watching' : 'on');
    setInterval(refreshTables, TABLE_REFRESH_MS);
    // What earlier visits could not send goes now.
    saveOutbox(loadOutbox());
    sendDue();
    return true;
  }

  available = start();
})();
