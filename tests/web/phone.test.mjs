// The game's page on a phone, in Debian's chromium emulating one (a touch screen, a phone's
// viewport and pixels): played by touch from the tap that starts it to a game over, a name typed
// on the system keyboard's field, the table; then the page loaded again with the network off,
// where it plays and the table still holds the name. The controls are checked either way up:
// large enough, never over the picture, the right ones for each screen, gone while a keyboard is
// used and back at the next touch. Every step waits for what the canvas shows, read back as the
// game's palette colours, or for the page's state; none waits on a clock.
//
//   SPINDROPPER_WEB_DIR=BUILD/web SPINDROPPER_NODE_MODULES=BUILD/npm/node_modules \
//     node --test tests/web/phone.test.mjs

import assert from 'node:assert/strict';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { DIGEST_HEX, WORKER, buildOf, stampedWorker } from '../../tools/web/stamp_service_worker.mjs';

import {
  PHONE_SIDEWAYS,
  PHONE_UPRIGHT,
  cannonX,
  controlsLayout,
  installScreenReader,
  launchBrowser,
  launchPhone,
  loadPlaywright,
  openPage as openGamePage,
  readPalette,
  screenRect,
  startServer,
  tapIntoPlay,
  tapUntil,
  waitForCannon,
  waitForScreen,
} from './page_driver.mjs';

const webFolder = process.env.SPINDROPPER_WEB_DIR;
const nodeModules = process.env.SPINDROPPER_NODE_MODULES;
assert.ok(webFolder && nodeModules, 'set SPINDROPPER_WEB_DIR and SPINDROPPER_NODE_MODULES');

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const scratch = mkdtempSync(join(tmpdir(), 'spindropper-phone-'));
const workerTemplate = join(dirname(fileURLToPath(import.meta.url)), '../../platform/host/web/service_worker.js');
let served;

before(async () => {
  served = await startServer(webFolder);
});
after(() => {
  served.server.close();
  rmSync(scratch, { recursive: true, force: true });
});

const WANTED = { none: '0', enter: '1', play: '2', answer: '3', text: '4' };

async function openPage(context) {
  return openGamePage(context, served.url, palette);
}

async function waitForKeys(page, wanted) {
  await page.waitForFunction((keys) => document.body.dataset.touchKeys === keys, wanted,
    { timeout: 60000 });
}

// The controls shown: at least 48 CSS pixels each way, on the screen, clear of the picture and of
// each other.
function assertClearOfThePicture(layout, what) {
  const overlap = (a, b) =>
    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  assert.ok(layout.canvas.width > 0, `${what}: the picture shows`);
  for (const control of layout.controls) {
    const where = `${what}: ${control.name} at ${JSON.stringify(control)}`;
    assert.ok(control.width >= 48 && control.height >= 48, `${where} is smaller than 48 px`);
    assert.ok(control.x >= 0 && control.y >= 0 && control.x + control.width <= layout.view.width &&
      control.y + control.height <= layout.view.height, `${where} is off the screen`);
    assert.ok(!overlap(control, layout.canvas), `${where} covers the picture ${JSON.stringify(layout.canvas)}`);
    for (const other of layout.controls) {
      if (other !== control) assert.ok(!overlap(control, other), `${where} covers ${other.name}`);
    }
  }
}

// The middle of a control on the screen, for a finger of its own.
async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// SPINDR.REC as the page stored it in IndexedDB (Emscripten's IDBFS: a database named for the
// run folder, a store of the files by their paths).
async function storedRecord(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/spindropper');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const read = open.result.transaction('FILE_DATA').objectStore('FILE_DATA')
        .get('/spindropper/SPINDR.REC');
      read.onerror = () => reject(read.error);
      read.onsuccess = () => {
        const bytes = read.result && read.result.contents;
        resolve(bytes ? Array.from(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)) : null);
      };
    };
  }));
}

const nameInk = (page) =>
  page.evaluate(() => window.spindropperCount(window.spindropperScreen(), 1, 1, 185, 168, 320, 176));

async function waitForInk(page, compare, ink) {
  await page.waitForFunction(([source, before]) => eval(source)(
    window.spindropperCount(window.spindropperScreen(), 1, 1, 185, 168, 320, 176), before),
  [compare.toString(), ink], { polling: 50, timeout: 10000 });
}

// Names of the table's ten rows: row p from y = 10 p + 25, the name from x = 104.
const NAMES = { x0: 104, y0: 35, x1: 164, y1: 135 };
function rows(names) {
  const out = [];
  for (let p = 1; p <= 10; p++) out.push(JSON.stringify(names.slice((p - 1) * 10, (p - 1) * 10 + 6)));
  return out;
}

let nameRow;

test('a phone held upright: played by touch to a game over, a name typed on its keyboard',
  { timeout: 300000 }, async () => {
    const context = await launchPhone(playwright, join(scratch, 'upright'), PHONE_UPRIGHT);
    try {
      const { page, errors } = await openPage(context);
      assert.equal(await page.locator('#overlay-text').textContent(), 'Tap to start');
      await page.tap('#overlay');
      // The tap's end lets the page sound, as a phone's browser asks.
      await page.waitForFunction(() => window.spindropper.audioState === 'running', null,
        { timeout: 10000 });
      await waitForScreen(page, 'titlePrompt');
      await waitForKeys(page, WANTED.enter);
      let layout = await controlsLayout(page);
      assert.deepEqual(layout.keys, ['Enter']);
      assertClearOfThePicture(layout, 'the title');
      // The picture as large as the width allows, 4:3.
      assert.equal(layout.canvas.width, PHONE_UPRIGHT.width);
      assert.equal(layout.canvas.height, Math.floor((PHONE_UPRIGHT.width * 3) / 4));
      await tapUntil(page, '.touch-enter', 'titleEnded');
      await waitForScreen(page, 'readyForEnter');
      await tapUntil(page, '.touch-enter', 'play');

      await waitForKeys(page, WANTED.play);
      layout = await controlsLayout(page);
      assert.deepEqual(layout.keys, ['Left', 'Down', 'Right', 'Esc', 'Space']);
      assertClearOfThePicture(layout, 'play');
      assert.equal(await page.evaluate(() => document.body.dataset.wakeLock), 'held',
        'the screen stays awake in a game');

      const startX = await cannonX(page);
      assert.ok(startX > 0, 'the cannon is on the floor');
      await page.tap('.touch-right');
      await waitForCannon(page, (x, x0) => x > x0 + 16, startX);
      // Two fingers: one comes down on Left and stays there while the other taps fire.
      const cdp = await context.newCDPSession(page);
      const left = await centreOf(page, '.touch-left');
      const fire = await centreOf(page, '.touch-fire');
      const x1 = await cannonX(page);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...left, id: 1 }] });
      await cdp.send('Input.dispatchTouchEvent',
        { type: 'touchStart', touchPoints: [{ ...left, id: 1 }, { ...fire, id: 2 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ ...left, id: 1 }] });
      await waitForScreen(page, 'shotInFlight', 10000);
      await waitForCannon(page, (x, x0) => x < x0 - 16, x1);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.tap('.touch-stop');

      // Ten seconds of the game before it ends, so that the game played offline below, ended at
      // once, ranks under this one and never pushes its name out of the table.
      const presents = await page.evaluate(() => window.spindropper.stats.presents);
      await page.waitForFunction((n) => window.spindropper.stats.presents > n, presents + 700,
        { timeout: 60000 });
      // A keyboard's key: the controls go, and the picture takes their room; the next touch
      // brings them back. G jumps to level 20, for a game over soon.
      await page.keyboard.press('Shift+KeyG');
      await page.waitForFunction(() => document.body.dataset.touchKeys === 'off');
      const keyboardLayout = await controlsLayout(page);
      assert.deepEqual(keyboardLayout.keys, []);
      assert.ok(keyboardLayout.canvas.height >= layout.canvas.height);
      await page.tap('#stage');
      await waitForKeys(page, WANTED.play);

      await waitForScreen(page, 'gameOver');
      await waitForKeys(page, WANTED.none);
      await waitForScreen(page, 'nameEntry');
      await waitForKeys(page, WANTED.text);
      layout = await controlsLayout(page);
      assert.deepEqual(layout.keys, ['Enter']);
      assertClearOfThePicture(layout, 'the name entry');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'name-field',
        'the field for the system keyboard has the focus');
      const namesBefore = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);

      // Keys typed into the field, a character put in by the keyboard as a whole (as a phone's
      // keyboard does, without a key), a slip taken back.
      // Each letter drawn before the next, so that the ink counted is the name's so far.
      let inkOfAn = 0;
      for (const letter of 'ANX') {
        const ink = await nameInk(page);
        await page.keyboard.type(letter);
        await waitForInk(page, (now, before) => now > before, ink);
        if (letter === 'N') inkOfAn = await nameInk(page);
      }
      await page.keyboard.press('Backspace');
      await waitForInk(page, (now, before) => now === before, inkOfAn);
      // É has no picture in the game's font: the stored name shows it, below.
      await page.keyboard.insertText('É');
      await page.waitForFunction(() => document.getElementById('name-field').value === 'ANÉ');
      // Enter once: the name entry reads every key, and a second one could end the table.
      await page.tap('.touch-enter');
      await waitForScreen(page, 'table');
      await page.waitForFunction(() => document.activeElement.id !== 'name-field' &&
        document.getElementById('name-field').hidden, null, { timeout: 10000 });
      await waitForKeys(page, WANTED.enter);

      // The name, through code page 850 (É is 90h), padded to ten characters.
      await page.waitForFunction(() => Number(document.body.dataset.filesStored) >= 2, null,
        { timeout: 10000 });
      const record = await storedRecord(page);
      const names = [];
      for (let p = 0; p < 10; p++) names.push(record.slice(p * 11 + 1, p * 11 + 1 + record[p * 11]));
      const ours = names.findIndex((name) => name.slice(0, 3).join() === [65, 78, 0x90].join());
      assert.ok(ours >= 0, `the name is in the table: ${JSON.stringify(names)}`);
      assert.deepEqual(names[ours], [65, 78, 0x90, 32, 32, 32, 32, 32, 32, 32]);
      const namesAfter = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);
      nameRow = rows(namesAfter)[ours];
      assert.ok(nameRow.includes(',1,'), 'the name is drawn in ink');
      assert.notEqual(nameRow, rows(namesBefore)[ours], 'the name is drawn in its row');
      await page.waitForFunction(() => document.body.dataset.offline === 'ready', null,
        { timeout: 30000 });
      assert.deepEqual(errors, []);

      // With the network off the page loads again from what the browser keeps: it plays, and the
      // table still holds the name.
      await context.setOffline(true);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.body.dataset.dataFile), 'kept');
      await installScreenReader(page, palette);
      await tapIntoPlay(page);
      await page.keyboard.press('Shift+KeyG');
      await page.tap('#stage');
      await waitForScreen(page, 'gameOver');
      // This game may win a place of its own; it is then given a name too.
      await page.waitForFunction(() => ['1', '4'].includes(document.body.dataset.touchKeys), null,
        { timeout: 60000 });
      if (await page.evaluate(() => document.body.dataset.touchKeys === '4')) {
        await page.keyboard.type('BO');
        await page.waitForFunction(() => document.getElementById('name-field').value === 'BO');
        await page.tap('.touch-enter');
      }
      await waitForScreen(page, 'table');
      const offlineNames = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);
      assert.ok(rows(offlineNames).includes(nameRow), 'the name of the first game is in the table');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

test('a phone on its side: the controls beside the picture, no zoom or scrolling, the quit question',
  { timeout: 240000 }, async () => {
    const context = await launchPhone(playwright, join(scratch, 'sideways'), PHONE_SIDEWAYS);
    try {
      const { page, errors } = await openPage(context);
      await page.tap('#overlay');
      await waitForScreen(page, 'titlePrompt');
      await waitForKeys(page, WANTED.enter);
      let layout = await controlsLayout(page);
      assertClearOfThePicture(layout, 'the title');
      assert.equal(layout.canvas.height, PHONE_SIDEWAYS.height, 'the picture as tall as the screen');
      assert.equal(layout.canvas.width, Math.floor((PHONE_SIDEWAYS.height * 4) / 3));

      // Fingers on the picture and the controls: a double tap, a pinch, swipes up and down. The
      // page neither zooms nor scrolls (the browser has drawn three frames after the gestures,
      // which on a page that lets it do either shows the zoom or the scroll), nothing on it can be
      // selected.
      const cdp = await context.newCDPSession(page);
      const touches = (type, points) =>
        cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p, id) => ({ ...p, id })) });
      const middle = await centreOf(page, '#stage');
      const enter = await centreOf(page, '.touch-enter');
      for (let tap = 0; tap < 2; tap++) {
        await touches('touchStart', [middle]);
        await touches('touchEnd', []);
      }
      for (const [from, dy] of [[middle, -150], [middle, 150], [enter, -150], [enter, 150]]) {
        await touches('touchStart', [from]);
        for (let step = 1; step <= 10; step++) await touches('touchMove', [{ x: from.x, y: from.y + (dy * step) / 10 }]);
        await touches('touchEnd', []);
      }
      await touches('touchStart', [{ x: middle.x - 20, y: middle.y }, { x: middle.x + 20, y: middle.y }]);
      for (let step = 1; step <= 10; step++) {
        await touches('touchMove', [{ x: middle.x - 20 - 15 * step, y: middle.y }, { x: middle.x + 20 + 15 * step, y: middle.y }]);
      }
      await touches('touchEnd', []);
      assert.deepEqual(await page.evaluate(async () => {
        for (let frame = 0; frame < 3; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
        return {
          scale: window.visualViewport.scale,
          scrollX: window.scrollX,
          scrollY: window.scrollY,
          select: getComputedStyle(document.getElementById('status')).userSelect,
        };
      }), { scale: 1, scrollX: 0, scrollY: 0, select: 'none' });

      await tapUntil(page, '.touch-enter', 'titleEnded');
      await waitForScreen(page, 'readyForEnter');
      await tapUntil(page, '.touch-enter', 'play');
      await waitForKeys(page, WANTED.play);
      layout = await controlsLayout(page);
      assert.deepEqual(layout.keys.sort(), ['Down', 'Esc', 'Left', 'Right', 'Space']);
      assertClearOfThePicture(layout, 'play');

      // The quit question: its answers, N back to the game, then S.
      await tapUntil(page, '.touch-esc', 'quitQuestion');
      await waitForKeys(page, WANTED.answer);
      layout = await controlsLayout(page);
      assert.deepEqual(layout.keys, ['S', 'N']);
      assertClearOfThePicture(layout, 'the quit question');
      assert.equal(await page.evaluate(() => document.body.dataset.wakeLock), 'released',
        'the screen may sleep while the question waits');
      await page.tap('.touch-key[aria-label="N"]');
      await waitForKeys(page, WANTED.play);
      await page.waitForFunction(() => document.body.dataset.wakeLock === 'held');
      await tapUntil(page, '.touch-esc', 'quitQuestion');
      await waitForKeys(page, WANTED.answer);
      await page.tap('.touch-key[aria-label="S"]');
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '1');
      assert.deepEqual((await controlsLayout(page)).keys, [], 'no controls once the program ended');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

// A copy of the built page to serve, and the same with one file changed: a new build, whose
// service worker the build's own stamping names anew.
// The world table's module, which the worker keeps only when a page asks for it.
const LATER = ['spindropper-world.js', 'spindropper-world.wasm'];

function copyOfBuild(name, change) {
  const folder = join(scratch, name);
  cpSync(webFolder, folder, { recursive: true });
  if (change) {
    change(folder);
    writeFileSync(join(folder, WORKER),
      stampedWorker(readFileSync(workerTemplate, 'utf8'), folder, LATER));
  }
  return folder;
}

// What a plain page (no world table on its server) has the worker keep: the build but its later
// files.
function keptAtInstall(folder) {
  const build = buildOf(folder, LATER);
  const kept = { ...build.files };
  for (const path of build.later) delete kept[path];
  return { version: build.version, kept };
}

// What the page's worker keeps: the caches, and each kept file's SHA-256.
async function keptFiles(page) {
  return page.evaluate(async (digestHex) => {
    const kept = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      kept[name] = {};
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        kept[name][new URL(request.url).pathname.slice(1)] =
          Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('').slice(0, digestHex);
      }
    }
    return kept;
  }, DIGEST_HEX);
}

test('a new build served over the old replaces the kept one once, and never half of it',
  { timeout: 240000 }, async () => {
    const old = copyOfBuild('build-old');
    const next = copyOfBuild('build-new', (folder) =>
      appendFileSync(join(folder, 'page.js'), "\nwindow.spindropperBuild = 'new';\n"));
    const oldBuild = keptAtInstall(old);
    const newBuild = keptAtInstall(next);
    assert.notEqual(newBuild.version, oldBuild.version);
    const site = join(scratch, 'site');
    cpSync(old, site, { recursive: true });
    const server = await startServer(site);
    const context = await launchBrowser(playwright, join(scratch, 'updates'));
    try {
      const page = context.pages()[0] ?? (await context.newPage());
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      const visit = async () => {
        await page.goto(server.url);
        await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
      };
      await visit();
      await page.waitForFunction(() => document.body.dataset.offline === 'ready', null, { timeout: 30000 });
      assert.deepEqual(await keptFiles(page), { [`spindropper-${oldBuild.version}`]: oldBuild.kept });

      // A server caught half way: the new worker, but the old page.js. The new worker refuses to
      // be installed, and the old build is kept whole.
      cpSync(join(next, WORKER), join(site, WORKER));
      const outcome = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        const settled = new Promise((resolve) => {
          registration.addEventListener('updatefound', () => {
            const worker = registration.installing;
            worker.addEventListener('statechange', () => {
              if (worker.state === 'installed' || worker.state === 'redundant') resolve(worker.state);
            });
          });
        });
        await registration.update();
        return settled;
      });
      assert.equal(outcome, 'redundant');
      assert.deepEqual(await keptFiles(page), { [`spindropper-${oldBuild.version}`]: oldBuild.kept });

      // The whole new build: the next visit finds it, the page (not started) loads again as the
      // new build, and the old build's cache is gone.
      cpSync(next, site, { recursive: true });
      await visit();
      await page.waitForFunction(() => window.spindropperBuild === 'new' &&
        document.body.dataset.offline === 'ready', null, { timeout: 60000 });
      assert.deepEqual(await keptFiles(page), { [`spindropper-${newBuild.version}`]: newBuild.kept });

      // As a browser checks that the page installs: the manifest read, an icon, the worker.
      const cdp = await context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const parsed = JSON.parse(manifest.data);
      assert.equal(parsed.display, 'standalone');
      assert.equal(parsed.orientation, 'landscape');
      assert.ok(parsed.icons.some((icon) => icon.sizes === '512x512'));
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
        'the worker answers the page');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      server.server.close();
    }
  });

// A gamepad of the standard layout, as the browser would give one: the page's own
// navigator.getGamepads answers with a pad whose buttons and stick the test moves (no real
// gamepad can be plugged into the browser here). Each change is held until the page has looked
// at the pad twice, so that a press and its release are both seen.
async function plugGamepad(context) {
  await context.addInitScript(() => {
    const pad = {
      index: 0,
      id: 'Test gamepad (STANDARD GAMEPAD)',
      connected: true,
      mapping: 'standard',
      timestamp: 0,
      axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    window.testGamepad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
  });
}

async function onGamepad(page, change) {
  await page.evaluate(change);
  const polls = await page.evaluate(() => window.spindropper.gamepads.polls);
  await page.waitForFunction((n) => window.spindropper.gamepads.polls >= n + 2, polls);
}

async function pressPad(page, button) {
  await onGamepad(page, `window.testGamepad.buttons[${button}].pressed = true`);
  await onGamepad(page, `window.testGamepad.buttons[${button}].pressed = false`);
}

async function padUntil(page, button, name, tries = 10) {
  for (let attempt = 1; attempt <= tries; attempt++) {
    await pressPad(page, button);
    try {
      await waitForScreen(page, name, 1500);
      return;
    } catch (error) {
      if (attempt === tries) throw error;
    }
  }
}

test('a gamepad: the desktop\'s mapping, and the touch controls away while it plays',
  { timeout: 240000 }, async () => {
    const context = await launchPhone(playwright, join(scratch, 'gamepad'), PHONE_UPRIGHT);
    try {
      await plugGamepad(context);
      const { page, errors } = await openPage(context);
      await page.tap('#overlay');
      // The gamepad's first button, on the title: the browser tells the page of it then.
      await waitForScreen(page, 'titlePrompt');
      await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
      const START = 9;
      const BACK = 8;
      await padUntil(page, START, 'titleEnded');
      assert.equal(await page.evaluate(() => document.body.dataset.touchKeys), 'off',
        'no touch controls while the gamepad plays');
      await waitForScreen(page, 'readyForEnter');
      await padUntil(page, START, 'play');

      const x0 = await cannonX(page);
      await pressPad(page, 15); // the d-pad's right
      await waitForCannon(page, (x, start) => x > start + 16, x0);
      await pressPad(page, 0); // A fires
      await waitForScreen(page, 'shotInFlight', 10000);
      const x1 = await cannonX(page);
      await onGamepad(page, 'window.testGamepad.axes[0] = -0.9'); // the stick to the left
      await waitForCannon(page, (x, start) => x < start - 16, x1);
      await onGamepad(page, 'window.testGamepad.axes[0] = 0');
      await pressPad(page, 12); // the d-pad's up stops the cannon

      // Back asks to quit; Y answers N and the game goes on; X answers S.
      await padUntil(page, BACK, 'quitQuestion');
      await pressPad(page, 3);
      await waitForKeys(page, 'off');
      await waitForScreen(page, 'play');
      // A touch brings the controls back, the keys of the screen it shows.
      await page.tap('#stage');
      await waitForKeys(page, WANTED.play);
      await padUntil(page, BACK, 'quitQuestion');
      await pressPad(page, 2);
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '1');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
