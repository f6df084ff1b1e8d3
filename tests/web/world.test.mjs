// The page served by the world table's real server (spindropper-server --web): the world table
// and today's beside the canvas (folded away on a small screen), a game played in chromium under
// the server's ticket whose name goes to the world table, and ?watch=ID playing that run again
// in the canvas, to the same table, faster at the watcher's keys. Every step waits for what the
// canvas or the page shows; none waits on a clock.
//
//   SPINDROPPER_WEB_DIR=BUILD/web SPINDROPPER_NODE_MODULES=BUILD/npm/node_modules \
//   SPINDROPPER_SERVER=NATIVE_BUILD/spindropper-server node --test tests/web/world.test.mjs

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  installScreenReader,
  launchBrowser,
  loadPlaywright,
  pressUntil,
  readPalette,
  screenRect,
  waitForScreen,
} from './page_driver.mjs';

const webFolder = process.env.SPINDROPPER_WEB_DIR;
const nodeModules = process.env.SPINDROPPER_NODE_MODULES;
const serverProgram = process.env.SPINDROPPER_SERVER;
assert.ok(webFolder && nodeModules, 'set SPINDROPPER_WEB_DIR and SPINDROPPER_NODE_MODULES');
assert.ok(serverProgram && existsSync(serverProgram),
  `the world table's server is needed: build it (make server) and set SPINDROPPER_SERVER (${serverProgram})`);

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const folder = mkdtempSync(join(tmpdir(), 'spindropper-world-page-'));
let server;
let url;

// The server on a port of its own, on a table of its own, serving the page. It takes runs only as
// fast as they were played, as a public table does.
before(async () => {
  server = spawn(serverProgram, ['--listen', '127.0.0.1:0', '--database', join(folder, 'world.sqlite'),
    '--workers', '2', '--web', webFolder], { stdio: ['ignore', 'pipe', 'pipe'] });
  url = await new Promise((resolve, reject) => {
    let log = '';
    const take = (chunk) => {
      log += chunk;
      const found = log.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (found) resolve(found[1] + '/');
    };
    server.stdout.on('data', take);
    server.stderr.on('data', take);
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${log}`)));
  });
});
after(() => {
  server.kill('SIGKILL');
  rmSync(folder, { recursive: true, force: true });
});

async function tableOfTheServer(day = '') {
  const response = await fetch(url + 'api/v1/table' + (day ? '?day=' + day : ''));
  return (await response.json()).entries;
}

async function openPage(context, path = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url + path);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
  await installScreenReader(page, palette);
  return { page, errors };
}

// The names column of the table's ten rows (see browser.test.mjs).
const NAMES = { x0: 104, y0: 35, x1: 164, y1: 135 };

let replayId;
let namesShown;

test('the page plays for the world table: a ticket, the game, the name, the run entered',
  { timeout: 300000 }, async () => {
    const context = await launchBrowser(playwright, join(folder, 'profile'));
    try {
      const { page, errors } = await openPage(context);
      assert.equal(await page.evaluate(() => document.body.dataset.world), 'on');
      assert.equal(await page.evaluate(() => document.getElementById('world').open), false,
        'folded away on a screen of 1000 pixels');
      assert.match(await page.locator('#world-all tbody').textContent(), /No entries yet/);

      await page.click('#overlay');
      await waitForScreen(page, 'titlePrompt');
      assert.ok(await page.evaluate(() => window.spindropperWorld.state.ticket),
        'the run has its ticket');
      await pressUntil(page, 'Enter', 'titleEnded');
      await waitForScreen(page, 'readyForEnter');
      await pressUntil(page, 'Enter', 'play');
      await page.keyboard.press('Shift+KeyG');
      await waitForScreen(page, 'nameEntry', 90000);
      for (const letter of ['A', 'N', 'A']) {
        await page.keyboard.press(`Shift+Key${letter}`);
        await page.waitForTimeout(100);
      }
      await pressUntil(page, 'Enter', 'table');
      namesShown = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);

      // The run goes once as much time has passed as it lasts, and is played again and entered.
      await page.waitForFunction(() => Number(document.body.dataset.worldStored) >= 1, null,
        { timeout: 90000 });
      replayId = await page.evaluate(() => window.spindropperWorld.state.stored[0]);
      let entries = [];
      for (let tries = 0; tries < 300 && entries.length === 0; tries++) {
        entries = await tableOfTheServer();
        if (entries.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.equal(entries.length, 1);
      assert.match(entries[0].name, /^A?N?A?$/, 'the letters typed in the name entry');
      assert.equal(entries[0].replay, replayId);
      // The panel shows it, with its watch link.
      await page.waitForFunction((id) => document.querySelector(`#world-all a[href="?watch=${id}"]`),
        replayId, { timeout: 60000 });
      assert.deepEqual(errors, []);

      // A wide screen shows the panel open beside the canvas.
      await page.setViewportSize({ width: 1500, height: 900 });
      await page.waitForFunction(() => document.getElementById('world').open, null, { timeout: 5000 });
      const [stage, panel] = await page.evaluate(() => ['stage', 'world'].map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return { left: box.left, right: box.right, top: box.top };
      }));
      assert.ok(panel.left >= stage.right, 'beside the canvas, to its right');
      await page.screenshot({ path: join(tmpdir(), 'spindropper-world-page.png') });
    } finally {
      await context.close();
    }
  });

test('?watch=ID plays the run again in the canvas, to the same table, faster at Right',
  { timeout: 300000 }, async () => {
    assert.ok(replayId, 'the first test sent a run');
    const context = await launchBrowser(playwright, join(folder, 'profile-watch'));
    try {
      const { page, errors } = await openPage(context, '?watch=' + replayId);
      assert.equal(await page.evaluate(() => document.body.dataset.world), 'watching');
      assert.match(await page.locator('#overlay-text').textContent(), /watch replay/);
      await page.click('#overlay');
      // The watched game is the played one: its table, read back after the name, holds the very
      // name rows.
      await waitForScreen(page, 'nameEntry', 120000);
      await waitForScreen(page, 'table', 60000);
      assert.deepEqual(await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1), namesShown);
      // The watcher's keys: four times Right is sixteen times as fast, to the run's own end, the
      // quit that ends a run sent after a table.
      for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => document.body.dataset.watchSpeed === '16', null,
        { timeout: 10000 });
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
        { timeout: 120000 });
      assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '1');
      assert.deepEqual(errors, []);
      // The player's own table in this browser was never touched by the watched game.
      const stored = await page.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open('/spindropper');
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
          const read = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/spindropper/SPINDR.REC');
          read.onsuccess = () => resolve(read.result ? 'table' : null);
        };
        open.onerror = () => resolve(null);
      }));
      assert.equal(stored, null, 'no table was saved in this profile');
    } finally {
      await context.close();
    }
  });
