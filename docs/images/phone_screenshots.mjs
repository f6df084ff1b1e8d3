// The README's pictures of the page on a phone, held upright and on its side: a game played by
// touch, a shot on its way up, the controls around the picture; and the name entry with the
// field for the phone's keyboard. Chromium emulating a phone of 390x844 CSS pixels, two device
// pixels to each. Made by:
//
//   node docs/images/phone_screenshots.mjs BUILD/web BUILD/npm/node_modules docs/images

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import {
  PHONE_SIDEWAYS,
  PHONE_UPRIGHT,
  installScreenReader,
  launchPhone,
  loadPlaywright,
  readPalette,
  startServer,
  tapIntoPlay,
  waitForScreen,
} from '../../tests/web/page_driver.mjs';

const [webFolder, nodeModules, outFolder] = process.argv.slice(2);
if (!webFolder || !nodeModules || !outFolder) {
  console.error('usage: node docs/images/phone_screenshots.mjs WEB_FOLDER NODE_MODULES OUT_FOLDER');
  process.exit(2);
}
const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const served = await startServer(webFolder);
const profile = mkdtempSync(join(tmpdir(), 'spindropper-shots-'));

async function play(viewport, name, nameEntry) {
  const context = await launchPhone(playwright, join(profile, name), viewport, [], 2);
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(served.url);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    await installScreenReader(page, palette);
    await tapIntoPlay(page);
    await page.tap('.touch-right');
    await page.tap('.touch-fire');
    await waitForScreen(page, 'shotInFlight');
    await page.screenshot({ path: join(outFolder, `${name}.png`) });
    if (nameEntry) {
      await page.keyboard.press('Shift+KeyG');
      await page.tap('#stage');
      await waitForScreen(page, 'nameEntry');
      await page.waitForFunction(() => document.activeElement.id === 'name-field');
      const ink = () => window.spindropperCount(window.spindropperScreen(), 1, 1, 185, 168, 320, 176);
      const before = await page.evaluate(ink);
      await page.keyboard.type('ANA');
      await page.waitForFunction(`(${ink})() > ${before} + 20`);
      await page.screenshot({ path: join(outFolder, `${name}-name.png`) });
    }
  } finally {
    await context.close();
  }
}

try {
  await play(PHONE_UPRIGHT, 'phone-upright', true);
  await play(PHONE_SIDEWAYS, 'phone-sideways', false);
} finally {
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
