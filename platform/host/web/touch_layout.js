// Where the picture, the bar and the touch controls go on a phone or a tablet, either way up: the
// 4:3 picture as large as the screen allows, the controls in a strip under it or in columns
// beside it (whichever leaves the larger picture), never over it, all inside the screen's safe
// area (clear of a notch, rounded corners and the home bar). A plain function of the sizes, so
// that it is the same in the page and in its tests.

(function (global) {
  'use strict';

  const GAP = 8;
  const BUTTON = 64; // CSS px, a thumb's; never under the 48 px a touch target needs
  const SMALLEST_BUTTON = 48;
  const BAR = 48; // the bar under the picture: the page's words, fullscreen, the console

  function rect(x, y, width, height) {
    return { x: x, y: y, width: Math.max(0, width), height: Math.max(0, height) };
  }

  // The 4:3 picture as large as fits, in whole CSS pixels.
  function fit(width, height) {
    let w = Math.max(0, Math.floor(width));
    let h = Math.floor((w * 3) / 4);
    if (h > height) {
      h = Math.max(0, Math.floor(height));
      w = Math.floor((h * 4) / 3);
    }
    return { width: w, height: h };
  }

  // The controls in a strip along the bottom: the cannon's buttons on the left, the others on the
  // right, one row each; the bar between the picture and the strip.
  function below(area, button, controls) {
    const strip = controls ? button + 2 * GAP : 0;
    const picture = fit(area.width, area.height - BAR - strip);
    const stage = rect(area.x + Math.floor((area.width - picture.width) / 2), area.y,
      picture.width, picture.height);
    const stripTop = area.y + area.height - strip;
    const actWidth = 2 * button + GAP;
    return {
      kind: 'below',
      button: button,
      stage: stage,
      bar: rect(area.x + GAP, stage.y + stage.height, area.width - 2 * GAP, BAR),
      move: rect(area.x + GAP, stripTop + GAP, area.width - actWidth - 3 * GAP, button),
      act: rect(area.x + area.width - actWidth - GAP, stripTop + GAP, actWidth, button),
    };
  }

  // The controls in two columns at the screen's sides, at their foot where the thumbs are: the
  // cannon's on the left under the bar, the others on the right, two buttons a row in two rows,
  // or in one row of three on a screen too low for two (a phone's keyboard up). Without the
  // controls only the bar's column is left of the picture.
  function sides(area, button, controls) {
    const rows = area.height >= 2 * button + 3 * GAP ? 2 : 1;
    const column = (rows === 2 ? 2 : 3) * (button + GAP) + GAP;
    const picture = fit(area.width - (controls ? 2 : 1) * column, area.height);
    const centred = area.x + Math.floor((area.width - picture.width) / 2);
    const stage = rect(controls ? centred : Math.max(centred, area.x + column),
      area.y + Math.floor((area.height - picture.height) / 2), picture.width, picture.height);
    const cluster = rows * (button + GAP) - GAP;
    const foot = area.y + area.height - GAP - cluster;
    return {
      kind: 'sides',
      button: button,
      stage: stage,
      bar: rect(area.x + GAP, area.y + GAP, column - 2 * GAP, Math.min(3 * BAR, foot - area.y - 2 * GAP)),
      move: rect(area.x + GAP, foot, column - 2 * GAP, cluster),
      act: rect(area.x + area.width - column + GAP, foot, column - 2 * GAP, cluster),
    };
  }

  // view: the visible viewport's width and height; insets: the safe area's top, right, bottom
  // and left; controls: whether the touch controls show (not while a keyboard or a gamepad is in
  // use). Gives the rectangles of the stage (the picture), the bar and the two groups of buttons,
  // and the buttons' size.
  function phoneLayout(view, insets, controls) {
    const area = rect(insets.left, insets.top, view.width - insets.left - insets.right,
      view.height - insets.top - insets.bottom);
    // Five buttons and their gaps across a narrow phone held upright.
    const button = Math.max(SMALLEST_BUTTON, Math.min(BUTTON, Math.floor((area.width - 6 * GAP) / 5)));
    const strip = below(area, button, controls);
    const columns = sides(area, button, controls);
    const size = (layout) => layout.stage.width * layout.stage.height;
    return size(columns) > size(strip) ? columns : strip;
  }

  global.SpindropperLayout = { phoneLayout: phoneLayout, fit: fit, GAP: GAP, BAR: BAR };
})(typeof window !== 'undefined' ? window : globalThis);
