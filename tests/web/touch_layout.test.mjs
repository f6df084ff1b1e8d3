// Where the page puts the picture, the bar and the touch controls on phones and tablets either way
// up, with and without a notch: the picture 4:3 and as large as the room left by the controls
// allows, the controls under it or beside it, never over it nor over each other, all within the
// safe area, the buttons never under 48 CSS px.
//
//   node --test tests/web/touch_layout.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { runInThisContext } from 'node:vm';

const here = dirname(fileURLToPath(import.meta.url));
runInThisContext(readFileSync(join(here, '../../platform/host/web/touch_layout.js'), 'utf8'));
const { phoneLayout, BAR } = globalThis.SpindropperLayout;

const NONE = { top: 0, right: 0, bottom: 0, left: 0 };
// A phone with a notch and a home bar, held upright and turned with the notch to the left.
const NOTCH_UPRIGHT = { top: 47, right: 0, bottom: 34, left: 0 };
const NOTCH_SIDEWAYS = { top: 0, right: 47, bottom: 21, left: 47 };

const cases = [
  { what: 'a small phone upright', view: [360, 640], insets: NONE, kind: 'below' },
  { what: 'a phone with a notch upright', view: [390, 844], insets: NOTCH_UPRIGHT, kind: 'below' },
  { what: 'a large phone upright', view: [412, 915], insets: NONE, kind: 'below' },
  { what: 'the narrowest phone upright', view: [320, 568], insets: NONE, kind: 'below' },
  { what: 'a small phone sideways', view: [640, 360], insets: NONE, kind: 'sides' },
  { what: 'a phone with a notch sideways', view: [844, 390], insets: NOTCH_SIDEWAYS, kind: 'sides' },
  { what: 'a phone sideways with its keyboard up', view: [844, 160], insets: NOTCH_SIDEWAYS, kind: 'sides' },
  { what: 'a tablet upright', view: [768, 1024], insets: NONE, kind: 'below' },
  { what: 'a tablet sideways', view: [1024, 768], insets: NONE, kind: 'below' },
  { what: 'a wide tablet sideways', view: [1180, 820], insets: { top: 24, right: 0, bottom: 20, left: 0 }, kind: 'sides' },
];

function inside(inner, outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
    inner.y + inner.height <= outer.y + outer.height;
}

function overlap(a, b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
    b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

function fourByThree(stage) {
  return stage.height === Math.floor((stage.width * 3) / 4) ||
    stage.width === Math.floor((stage.height * 4) / 3);
}

test('the controls never cover the picture, each other or the safe area\'s edges', () => {
  for (const c of cases) {
    const [width, height] = c.view;
    const area = { x: c.insets.left, y: c.insets.top, width: width - c.insets.left - c.insets.right,
      height: height - c.insets.top - c.insets.bottom };
    const layout = phoneLayout({ width, height }, c.insets, true);
    assert.equal(layout.kind, c.kind, c.what);
    assert.ok(layout.button >= 48, `${c.what}: buttons of ${layout.button} px`);
    assert.ok(fourByThree(layout.stage), `${c.what}: the picture ${JSON.stringify(layout.stage)}`);
    const parts = { stage: layout.stage, bar: layout.bar, move: layout.move, act: layout.act };
    for (const [name, rect] of Object.entries(parts)) {
      assert.ok(inside(rect, area), `${c.what}: the ${name} ${JSON.stringify(rect)} is outside the safe area`);
      for (const [other, rect2] of Object.entries(parts)) {
        if (other !== name) assert.ok(!overlap(rect, rect2), `${c.what}: the ${name} covers the ${other}`);
      }
    }
    // Each group holds its buttons: five in a row under the picture (the cannon's three, then Esc
    // and fire), two rows of two in a column beside it.
    const rowsOf = (rect) => Math.floor((rect.height + 8) / (layout.button + 8));
    const columnsOf = (rect) => Math.floor((rect.width + 8) / (layout.button + 8));
    if (layout.kind === 'below') {
      assert.ok(columnsOf(layout.move) >= 3 && rowsOf(layout.move) >= 1, `${c.what}: the cannon's buttons`);
      assert.ok(columnsOf(layout.act) >= 2 && rowsOf(layout.act) >= 1, `${c.what}: fire and Esc`);
    } else if (height - c.insets.top - c.insets.bottom >= 2 * layout.button + 16) {
      assert.ok(columnsOf(layout.move) >= 2 && rowsOf(layout.move) >= 2, `${c.what}: the cannon's buttons`);
      assert.ok(columnsOf(layout.act) >= 2 && rowsOf(layout.act) >= 2, `${c.what}: fire and Esc`);
    }
  }
});

test('the picture is as large as the controls leave room for, and larger without them', () => {
  for (const c of cases) {
    const [width, height] = c.view;
    const areaWidth = width - c.insets.left - c.insets.right;
    const areaHeight = height - c.insets.top - c.insets.bottom;
    const withControls = phoneLayout({ width, height }, c.insets, true);
    // The picture fills the room across or down, whichever is short.
    const room = withControls.kind === 'below'
      ? { width: areaWidth, height: areaHeight - BAR - withControls.button - 16 }
      : { width: areaWidth - 2 * (2 * withControls.button + 24), height: areaHeight };
    assert.ok(withControls.stage.width === Math.floor(room.width) ||
      withControls.stage.height === Math.floor(room.height), `${c.what}: ${JSON.stringify(withControls.stage)} in ${JSON.stringify(room)}`);

    // Without the controls only the bar takes room: under the picture, or in a column beside it.
    const without = phoneLayout({ width, height }, c.insets, false);
    assert.ok(without.stage.width >= withControls.stage.width, c.what);
    const barColumn = 2 * without.button + 24;
    assert.ok(without.stage.width === areaWidth || without.stage.width === areaWidth - barColumn ||
      without.stage.height === areaHeight || without.stage.height === areaHeight - BAR,
    `${c.what}: ${JSON.stringify(without.stage)}`);
    assert.ok(!overlap(without.stage, without.bar), `${c.what}: the bar covers the picture`);
  }
});
