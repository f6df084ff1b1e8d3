// Gamepads through the browser's Gamepad API. The browser only says what a gamepad holds when it
// is asked, so while one is connected the page looks at it a hundred times a second: each button
// newly pressed and each move of the left stick goes to the web host, which gives the keystrokes
// of the desktop's default mapping. A page that only listens for a gamepad to be connected costs
// the browser a point of a core (it looks for gamepads itself meanwhile), so the page says when
// to listen (page.js: while the game's screen moves, but not in play), and from a gamepad's first
// button on it is looked at for as long as it stays connected.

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
    let wanted = false; // the screen moves: a gamepad may come
    let listening = false;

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
      else listen(wanted);
    }

    function start() {
      if (!timer) timer = setTimeout(poll, 0);
    }

    function listen(on) {
      wanted = on;
      const keep = on || seen.size > 0;
      if (keep === listening) return;
      listening = keep;
      if (keep) {
        global.addEventListener('gamepadconnected', start);
        global.addEventListener('gamepaddisconnected', start);
        start(); // a gamepad connected meanwhile, its buttons known to the browser already
      } else {
        global.removeEventListener('gamepadconnected', start);
        global.removeEventListener('gamepaddisconnected', start);
      }
    }

    return {
      // Whether to listen for a gamepad to be connected.
      listen: listen,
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
