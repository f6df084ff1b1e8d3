// The game's page in Debian's chromium: a whole visit played as a player plays it (the title,
// the ready screen, moving and firing, G, the game lost, a name typed, the table), then the
// browser closed and started again on the same profile, where the table still holds the name and
// the quit ends the program with its closing lines. Every step waits for what the canvas shows,
// read back as the game's palette colours, or for the console's lines; none waits on a clock.
//
//   SPINDROPPER_WEB_DIR=BUILD/web SPINDROPPER_NODE_MODULES=BUILD/npm/node_modules \
//     node --test tests/web/browser.test.mjs

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  cannonX,
  launchBrowser,
  openPage as openGamePage,
  loadPlaywright,
  pressUntil,
  readPalette,
  screenRect,
  startServer,
  waitForCannon,
  waitForScreen,
} from './page_driver.mjs';

const webFolder = process.env.SPINDROPPER_WEB_DIR;
const nodeModules = process.env.SPINDROPPER_NODE_MODULES;
assert.ok(webFolder && nodeModules, 'set SPINDROPPER_WEB_DIR and SPINDROPPER_NODE_MODULES');

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const profile = mkdtempSync(join(tmpdir(), 'spindropper-profile-'));
let served;

before(async () => {
  served = await startServer(webFolder);
});
after(() => {
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
});

async function consoleText(page) {
  return page.locator('#console').textContent();
}

async function waitForConsole(page, line) {
  await page.waitForFunction((text) => document.getElementById('console').textContent.includes(text),
    line, { timeout: 30000 });
}

// The names column of the table's ten rows: row p is drawn from y = 10 p + 25, five lines tall,
// the name from x = 104 for ten characters.
const NAMES = { x0: 104, y0: 35, x1: 164, y1: 135 };
function rowOf(names, place) {
  return names.slice((place - 1) * 10, (place - 1) * 10 + 6);
}

async function openPage(context) {
  return openGamePage(context, served.url, palette);
}

async function pastTitleAndReadyScreen(page) {
  await page.click('#overlay');
  await waitForScreen(page, 'title');
  await waitForConsole(page, ' Placa de som encontrada. ');
  await waitForScreen(page, 'titlePrompt');
  await pressUntil(page, 'Enter', 'titleEnded');
  await waitForScreen(page, 'readyForEnter');
  // Nothing to hear: the audio rests, and a key wakes it.
  await page.waitForFunction(() => window.spindropper.audioState === 'suspended', null,
    { timeout: 10000 });
  await pressUntil(page, 'Enter', 'play');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.spindropper.audioState === 'running', null,
    { timeout: 10000 });
}

// Types the name a letter at a time, each until it shows beside "ENTRE COM O SEU NOME :".
async function typeName(page, letters) {
  const inkOfName = () =>
    page.evaluate(() => window.spindropperCount(window.spindropperScreen(), 1, 1, 185, 168, 320, 176));
  for (const letter of letters) {
    const before = await inkOfName();
    for (let attempt = 1; ; attempt++) {
      await page.keyboard.press(`Shift+Key${letter}`);
      const shown = await page
        .waitForFunction((ink) => window.spindropperCount(window.spindropperScreen(), 1, 1, 185, 168, 320, 176) > ink,
          before, { polling: 50, timeout: 1500 })
        .then(() => true, () => false);
      if (shown) break;
      assert.ok(attempt < 10, `the letter ${letter} never showed in the name`);
    }
  }
  await pressUntil(page, 'Enter', 'table');
}

let namesBefore;
let nameRow;
let anonymousRow;

test('a first visit: title, ready, play, the game lost and a name taken into the table',
  { timeout: 240000 }, async () => {
    const context = await launchBrowser(playwright, profile);
    try {
      const { page, errors } = await openPage(context);
      assert.equal(await page.evaluate(() => document.body.dataset.dataFile), 'written',
        'the first visit writes the data file into the run folder');
      await pastTitleAndReadyScreen(page);
      assert.match(await consoleText(page), /^\n Placa de som encontrada. \n/,
        'the console block begins with an empty line, blanks kept');

      const startX = await cannonX(page);
      assert.ok(startX > 0, 'the cannon is on the floor');
      await page.keyboard.press('ArrowRight');
      await waitForCannon(page, (x, x0) => x > x0 + 16, startX);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Space');
      await waitForScreen(page, 'shotInFlight', 10000);

      await page.keyboard.press('Shift+KeyG');
      await waitForScreen(page, 'gameOver');
      await waitForScreen(page, 'nameEntry');
      namesBefore = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);
      await typeName(page, ['A', 'N', 'A']);
      // The default table made at this first game over, then the one with the name.
      await page.waitForFunction(() => Number(document.body.dataset.filesStored) >= 2, null,
        { timeout: 10000 });

      const namesAfter = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);
      let place = 0;
      for (let p = 1; p <= 10 && place === 0; p++) {
        if (JSON.stringify(rowOf(namesBefore, p)) !== JSON.stringify(rowOf(namesAfter, p))) place = p;
      }
      assert.ok(place >= 1, 'the name took a place in the table');
      nameRow = JSON.stringify(rowOf(namesAfter, place));
      anonymousRow = JSON.stringify(rowOf(namesBefore, place));
      assert.ok(nameRow.includes('1'), 'the name is drawn in ink');
      // Every player's table lives in the IndexedDB database of the run folder's name: the
      // program saved its table there, under that folder.
      const stored = await page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open('/spindropper');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) {
            resolve('no database of that name holds files');
            return;
          }
          const read = db.transaction('FILE_DATA').objectStore('FILE_DATA')
            .get('/spindropper/SPINDR.REC');
          read.onerror = () => reject(read.error);
          read.onsuccess = () => resolve(read.result ? read.result.contents.length : 'no table');
        };
      }));
      assert.equal(stored, 140, 'the table is stored in IndexedDB as /spindropper/SPINDR.REC');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

test('the browser started again on the same profile: the table still holds the name',
  { timeout: 240000 }, async () => {
    assert.ok(nameRow, 'the first visit took a name');
    const context = await launchBrowser(playwright, profile);
    try {
      const { page, errors } = await openPage(context);
      assert.equal(await page.evaluate(() => document.body.dataset.dataFile), 'kept',
        'the data file stored at the first visit is not stored again');
      await pastTitleAndReadyScreen(page);
      await page.keyboard.press('Shift+KeyG');
      await waitForScreen(page, 'gameOver');
      // This game may win a place of its own; it is then given a name too.
      await page.waitForFunction(() => {
        const s = window.spindropperScreen();
        const count = window.spindropperCount;
        return count(s, 16, 21) > 30000 && count(s, 36, 39) > 1000 &&
          (count(s, 1, 1, 45, 168, 180, 176) > 20 || count(s, 1, 1, 80, 125, 320, 131) > 20);
      }, null, { polling: 50, timeout: 60000 });
      if (await page.evaluate(() => window.spindropperCount(window.spindropperScreen(), 1, 1, 45, 168, 180, 176) > 20)) {
        await typeName(page, ['B', 'O', 'B']);
      }
      await waitForScreen(page, 'table');
      const names = await screenRect(page, NAMES.x0, NAMES.y0, NAMES.x1, NAMES.y1);
      const rows = [];
      for (let p = 1; p <= 10; p++) rows.push(JSON.stringify(rowOf(names, p)));
      assert.ok(rows.includes(nameRow), 'the name of the first visit is in the table');
      assert.notEqual(nameRow, anonymousRow);

      // The quit: the table, the ready screen, play, Esc and S end the program.
      await pressUntil(page, 'Enter', 'ready');
      await waitForScreen(page, 'readyForEnter');
      await pressUntil(page, 'Enter', 'play');
      await pressUntil(page, 'Escape', 'quitQuestion');
      await page.keyboard.press('Shift+KeyS');
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
        { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '1');
      const text = await consoleText(page);
      assert.ok(text.includes('\n Obrigado por jogar SPINDROPPER - QRX    \n'), text);
      assert.ok(text.includes('\n Thank you for playing SPINDROPPER - QRX \n'), text);
      assert.match(text, /\n Memória restante : \d+\n/);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
