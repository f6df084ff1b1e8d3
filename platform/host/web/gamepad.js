// Gamepads through the browser's Gamepad API. The browser only says what a gamepad holds when it
// is asked, so while one is connected the page looks at it a hundred times a second (and not at
// all while none is): each button newly pressed and each move of the left stick goes to the web
// host, which gives the keystrokes of the desktop's default mapping.

(function (global) {
  'use strict';

  const POLL_MS = 10;
  const STICK_STEP = 0.05; // smaller moves of the stick are not worth a call

  // options: buttonDown(pad, button), stickMoved(pad, axis, value), gone(pad), used() after any
  // of the first two.
  function create(options) {
    const seen = new Map(); // gamepad index: { pressed: [bool], axes: [number] }
    let timer = 0;
    let polls = 0;

    function pads() {
      try {
        return navigator.getGamepads ? Array.from(navigator.getGamepads()).filter(Boolean) : [];
      } catch (error) {
        return []; // a page without permission to gamepads
      }
    }

    function poll() {
      timer = 0;
      polls++;
      const now = pads();
      let used = false;
      const present = new Set();
      for (const pad of now) {
        present.add(pad.index);
        let state = seen.get(pad.index);
        if (!state) {
          // A gamepad found with its buttons already down: they count from their next press.
          state = { pressed: pad.buttons.map((button) => button.pressed), axes: [0, 0] };
          seen.set(pad.index, state);
        }
        pad.buttons.forEach(function (button, index) {
          if (button.pressed && !state.pressed[index]) {
            options.buttonDown(pad.index, index);
            used = true;
          }
          state.pressed[index] = button.pressed;
        });
        for (let axis = 0; axis < 2 && axis < pad.axes.length; axis++) {
          const value = pad.axes[axis];
          if (Math.abs(value - state.axes[axis]) >= STICK_STEP) {
            state.axes[axis] = value;
            options.stickMoved(pad.index, axis, value);
            used = true;
          }
        }
      }
      for (const index of Array.from(seen.keys())) {
        if (!present.has(index)) {
          seen.delete(index);
          options.gone(index);
        }
      }
      if (used) options.used();
      if (seen.size > 0) timer = setTimeout(poll, POLL_MS);
    }

    function start() {
      if (!timer) timer = setTimeout(poll, 0);
    }

    global.addEventListener('gamepadconnected', start);
    global.addEventListener('gamepaddisconnected', start);
    // A gamepad already connected when the page loads shows itself at its first button.
    if (pads().length > 0) start();

    return {
      get connected() {
        return seen.size;
      },
      // How often the gamepads were looked at: the tests wait on it.
      get polls() {
        return polls;
      },
    };
  }

  global.SpindropperGamepad = { create: create };
})(window);
