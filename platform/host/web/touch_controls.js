// The page's own buttons for a touch screen, and the field that brings up the system keyboard for
// a name. Each button gives the keystroke of a key (the arrows, Space, Enter, Esc, S and N) by
// the page's one key path, at the moment a finger comes down on it, so that moving and firing
// work at once with two fingers. Which buttons show follows what the game's key loop waits for;
// none shows while a keyboard or a gamepad is in use, and they come back at the next touch.

(function (global) {
  'use strict';

  // What the game's key loop waits for, as the web host numbers it.
  const WANTED = { none: 0, enter: 1, play: 2, answer: 3, text: 4 };

  // Each button is named for assistive technology by the key it gives; its title says what the
  // key does in the game.
  const BUTTONS = [
    { id: 'left', group: 'move', name: 'Left', glyph: '◀', title: 'move left', code: 'ArrowLeft', key: 'ArrowLeft' },
    { id: 'stop', group: 'move', name: 'Down', glyph: '■', title: 'stop', code: 'ArrowDown', key: 'ArrowDown' },
    { id: 'right', group: 'move', name: 'Right', glyph: '▶', title: 'move right', code: 'ArrowRight', key: 'ArrowRight' },
    { id: 'esc', group: 'act', name: 'Esc', glyph: '✕', title: 'the quit question', code: 'Escape', key: 'Escape' },
    { id: 'fire', group: 'act', name: 'Space', glyph: '▲', title: 'fire', code: 'Space', key: ' ' },
    { id: 'enter', group: 'act', name: 'Enter', glyph: '⏎', title: 'go on', code: 'Enter', key: 'Enter' },
  ];
  const SHOWN = {
    [WANTED.none]: [],
    [WANTED.enter]: ['enter'],
    [WANTED.play]: ['left', 'stop', 'right', 'esc', 'fire'],
    [WANTED.answer]: [], // the answers' own buttons
    [WANTED.text]: ['enter'], // and the name field
  };

  // options: move and act (the two groups' elements), pressKey(code, key, shift), typeText(text),
  // changed() when the controls come or go (the page lays itself out again).
  function create(options) {
    const buttons = {};
    let wanted = WANTED.none;
    let answers = [];
    let touching = navigator.maxTouchPoints > 0 ||
      (global.matchMedia !== undefined && global.matchMedia('(pointer: coarse)').matches);
    let running = false;

    function makeButton(control) {
      const button = document.createElement('button');
      button.type = 'button';
      button.tabIndex = -1;
      button.className = 'touch-key touch-' + control.id;
      button.setAttribute('aria-label', control.name);
      button.title = control.name + ': ' + control.title;
      const glyph = document.createElement('span');
      glyph.className = 'glyph';
      glyph.textContent = control.glyph;
      button.appendChild(glyph);
      if (control.glyph !== control.name) {
        const caption = document.createElement('span');
        caption.className = 'caption';
        caption.textContent = control.name;
        button.appendChild(caption);
      }
      button.hidden = true;
      const press = function () {
        options.pressKey(control.code, control.key, control.shift === true);
      };
      // At the finger's touch, not at its lifting: a tap's click would come a frame or more later.
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        if (event.pointerType === 'touch') setTouching(true);
        button.classList.add('pressed');
        press();
      });
      const release = function () {
        button.classList.remove('pressed');
      };
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('pointerleave', release);
      // A click without a pointer coming down: assistive technology pressing the button.
      button.addEventListener('click', function (event) {
        if (event.detail === 0) press();
      });
      button.addEventListener('contextmenu', function (event) {
        event.preventDefault();
      });
      return button;
    }

    for (const control of BUTTONS) {
      buttons[control.id] = makeButton(control);
      (control.group === 'move' ? options.move : options.act).appendChild(buttons[control.id]);
    }

    // --- The name field: the system keyboard, its text to the game -------------------------

    const field = document.createElement('input');
    field.type = 'text';
    field.id = 'name-field';
    field.maxLength = 10; // the game keeps ten characters of a name
    field.autocomplete = 'off';
    field.spellcheck = false;
    field.setAttribute('autocapitalize', 'characters');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('aria-label', 'Your name');
    // A phone brings its keyboard up for a field the player touches; the page's own focus is not
    // always enough.
    field.placeholder = 'Tap to type your name';
    field.hidden = true;
    options.move.appendChild(field);
    // What the game has been given of the field's text: a change to it goes to the game as
    // Backspaces for what was taken back and the characters that came, so whatever the keyboard
    // does (a letter, a word put in by its suggestions, a paste) the name is the field's.
    let given = '';
    field.addEventListener('input', function () {
      const text = field.value;
      let same = 0;
      while (same < given.length && same < text.length && given[same] === text[same]) same++;
      for (let i = same; i < given.length; i++) options.pressKey('Backspace', 'Backspace', false);
      if (same < text.length) options.typeText(text.slice(same));
      given = text;
    });
    // The game's name has no cursor: the field's stays at the end.
    const keepAtEnd = function () {
      const end = field.value.length;
      if (field.selectionStart !== end || field.selectionEnd !== end) field.setSelectionRange(end, end);
    };
    field.addEventListener('select', keepAtEnd);
    field.addEventListener('click', keepAtEnd);
    field.addEventListener('focus', keepAtEnd);

    // --- What shows ----------------------------------------------------------------------------

    function letterCode(character) {
      return /^[a-z]$/i.test(character) ? 'Key' + character.toUpperCase() : '';
    }

    function setAnswers(characters) {
      for (const button of answers) button.remove();
      answers = [];
      const seen = new Set();
      for (const character of characters) {
        const upper = character.toUpperCase();
        if (seen.has(upper)) continue;
        seen.add(upper);
        // The capital where the answers have it, as a player types it.
        const given = characters.includes(upper) ? upper : character;
        // A letter by its key; a character without a key of its own by its text alone.
        const button = makeButton({
          id: 'answer', name: upper, glyph: upper, title: 'the answer ' + upper,
          code: letterCode(given), key: given, shift: given !== given.toLowerCase(),
        });
        answers.push(button);
        options.act.appendChild(button);
      }
    }

    function update() {
      const show = running && touching;
      const ids = show ? SHOWN[wanted] || [] : [];
      for (const id of Object.keys(buttons)) buttons[id].hidden = !ids.includes(id);
      for (const button of answers) button.hidden = !(show && wanted === WANTED.answer);
      const naming = show && wanted === WANTED.text;
      if (naming && field.hidden) {
        field.value = '';
        given = '';
      }
      field.hidden = !naming;
      options.move.hidden = !show;
      options.act.hidden = !show;
      document.body.dataset.touchKeys = show ? String(wanted) : 'off';
      if (naming) {
        if (document.activeElement !== field) field.focus({ preventScroll: true });
      } else if (document.activeElement === field) {
        field.blur(); // the system keyboard goes away once the name is in
      }
      options.changed();
    }

    function setTouching(on) {
      if (touching === on) return;
      touching = on;
      update();
    }

    // A key of a real keyboard hides the buttons; the system keyboard's keys, which come to the
    // name field, do not.
    global.addEventListener('keydown', function (event) {
      if (event.target !== field && event.key !== 'Unidentified' && !event.isComposing) {
        setTouching(false);
      }
    }, true);
    global.addEventListener('pointerdown', function (event) {
      if (event.pointerType === 'touch') setTouching(true);
    }, true);

    return {
      WANTED: WANTED,
      // What the game waits for: WANTED's number, and the characters that answer.
      showKeys: function (next, answerCharacters) {
        wanted = next;
        if (next === WANTED.answer) setAnswers(answerCharacters);
        update();
      },
      // The program runs (the buttons can show) or has not started or has ended.
      setRunning: function (on) {
        running = on;
        update();
      },
      setTouching: setTouching,
      get touching() {
        return touching;
      },
      get shown() {
        return running && touching;
      },
      field: field,
    };
  }

  global.SpindropperTouch = { create: create, WANTED: WANTED };
})(window);
