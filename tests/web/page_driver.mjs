// Driving the game's page in Debian's chromium with playwright-core, for the browser test and
// the benchmark: the page served on 127.0.0.1, a browser on a profile folder of the caller's, and
// the canvas read back as the game's palette colours.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { servePage } from '../../tools/web/serve.mjs';

// playwright-core lives in the build folder (`make web-test` installs it there with npm ci).
export function loadPlaywright(nodeModules) {
  const require = createRequire(join(resolve(nodeModules), 'noop.js'));
  return require('playwright-core');
}

export const CHROMIUM = process.env.SPINDROPPER_CHROMIUM ?? '/usr/bin/chromium';

// `served`, when given, hears of every answer (see tools/web/serve.mjs).
export async function startServer(webFolder, served = null) {
  const server = await servePage(webFolder, 0, served);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// Chromium's flags: the caller's, and no sandbox as root, where it cannot start (as any other
// user it stays on).
export function chromiumArgs(extraArgs = []) {
  const args = [...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// A browser on the profile folder: what one visit writes to IndexedDB, the next one reads.
export async function launchBrowser(playwright, profileFolder, extraArgs = []) {
  return playwright.chromium.launchPersistentContext(profileFolder, {
    executablePath: CHROMIUM,
    headless: true,
    args: chromiumArgs(extraArgs),
    viewport: { width: 1000, height: 940 },
  });
}

// A phone, as the browser emulates one: its viewport either way up, a touch screen and a phone's
// pixels (`scale` device pixels to a CSS pixel).
export const PHONE_UPRIGHT = { width: 390, height: 844 };
export const PHONE_SIDEWAYS = { width: 844, height: 390 };

export async function launchPhone(playwright, profileFolder, viewport, extraArgs = [], scale = 3) {
  return playwright.chromium.launchPersistentContext(profileFolder, {
    executablePath: CHROMIUM,
    headless: true,
    args: chromiumArgs(extraArgs),
    viewport,
    screen: viewport,
    deviceScaleFactor: scale,
    isMobile: true,
    hasTouch: true,
  });
}

// The game's palette: 256 entries of 6-bit red, green, blue at byte 41 of the data file.
export function readPalette(dataFile) {
  const bytes = readFileSync(dataFile);
  return Array.from(bytes.subarray(41, 41 + 768));
}

// Installs window.spindropperScreen() in the page: the canvas as 64000 palette indices, -1 for a
// pixel of no palette colour (in the middle of a fade). Where colours repeat in the palette the
// lowest index stands for them.
export async function installScreenReader(page, palette) {
  await page.evaluate((dac) => {
    const expand = (v) => (v << 2) | (v >> 4);
    const indexOf = new Map();
    for (let i = 255; i >= 0; i--) {
      const key = (expand(dac[i * 3]) << 16) | (expand(dac[i * 3 + 1]) << 8) | expand(dac[i * 3 + 2]);
      indexOf.set(key, i);
    }
    window.spindropperScreen = function () {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
      const indices = new Int16Array(320 * 200);
      for (let p = 0; p < indices.length; p++) {
        const key = (data[p * 4] << 16) | (data[p * 4 + 1] << 8) | data[p * 4 + 2];
        const index = indexOf.get(key);
        indices[p] = index === undefined ? -1 : index;
      }
      return indices;
    };
    // The middle of the cannon's pixels (colours 80 to 91) on the floor rows; -1 for none.
    window.spindropperCannonX = function () {
      const screen = window.spindropperScreen();
      let sum = 0;
      let count = 0;
      for (let p = 150 * 320; p < 200 * 320; p++) {
        if (screen[p] >= 80 && screen[p] <= 91) {
          sum += p % 320;
          count++;
        }
      }
      return count > 0 ? sum / count : -1;
    };
    // How many pixels of the rectangle have a colour from first to last.
    window.spindropperCount = function (screen, first, last, x0 = 0, y0 = 0, x1 = 320, y1 = 200) {
      let count = 0;
      for (let y = y0; y < y1; y++) {
        for (let x = x0; x < x1; x++) {
          const index = screen[y * 320 + x];
          if (index >= first && index <= last) count++;
        }
      }
      return count;
    };
  }, palette);
}

// The palette indices of a rectangle of the screen, row by row.
export async function screenRect(page, x0, y0, x1, y1) {
  return page.evaluate(([x0, y0, x1, y1]) => {
    const screen = window.spindropperScreen();
    const out = [];
    for (let y = y0; y < y1; y++) out.push(Array.from(screen.subarray(y * 320 + x0, y * 320 + x1)));
    return out;
  }, [x0, y0, x1, y1]);
}

// The screens, by the palette roles of the art: the title's logos (104 to 117) and its gliding
// prompt (5 to 12), the large font in ice blue (36 to 39) on black for the ready banner, the play
// backdrop (192 to 220), the game-over curtain (22) under the large font (24 to 27), the table's
// bands (16 to 21) under its heading, the small font's ink (1).
export const SCREENS = {
  title: (s, count) => count(s, 104, 117) > 3000,
  titlePrompt: (s, count) => count(s, 104, 117) > 3000 && count(s, 5, 12) > 30,
  ready: (s, count) =>
    count(s, 36, 39) > 500 && count(s, 16, 23) + count(s, 104, 117) + count(s, 192, 220) === 0,
  // ... and waiting for Enter: "PRESSIONE <ENTER> PARA JOGAR" under the banner.
  readyForEnter: (s, count) =>
    count(s, 36, 39) > 500 && count(s, 16, 23) + count(s, 192, 220) === 0 &&
    count(s, 1, 1, 15, 180, 200, 186) > 100,
  // The spider rain after the title's Enter: the logos covered, the rain falling over them.
  titleEnded: (s, count) => count(s, 104, 117) < 3000,
  play: (s, count) => count(s, 192, 220) > 30000,
  shotInFlight: (s, count) =>
    count(s, 192, 220) > 30000 && count(s, 96, 96, 0, 0, 320, 165) + count(s, 99, 99, 0, 0, 320, 165) > 0,
  quitQuestion: (s, count) => count(s, 192, 220) > 10000 && count(s, 24, 27) > 300,
  gameOver: (s, count) => count(s, 22, 22) > 30000 && count(s, 24, 27) > 500,
  // The table while a name is asked for: "ENTRE COM O SEU NOME :" in ink under the rows.
  nameEntry: (s, count) =>
    count(s, 16, 21) > 30000 && count(s, 36, 39) > 1000 && count(s, 1, 1, 45, 168, 180, 176) > 20,
  // The whole table read back: the tenth row drawn, nothing asked under it.
  table: (s, count) =>
    count(s, 16, 21) > 30000 && count(s, 36, 39) > 1000 && count(s, 1, 1, 80, 125, 320, 131) > 20 &&
    count(s, 1, 1, 0, 140, 320, 200) === 0,
};

function screenTest(name) {
  return SCREENS[name].toString();
}

export async function waitForScreen(page, name, timeout = 60000) {
  await page.waitForFunction(
    (source) => eval(source)(window.spindropperScreen(), window.spindropperCount),
    screenTest(name),
    { polling: 50, timeout },
  ).catch(async (error) => {
    await page.screenshot({ path: join(tmpdir(), `spindropper-failed-${name}.png`) });
    throw new Error(`the page never showed the ${name} screen: ${error.message}`);
  });
}

// Presses the key until the screen shows what it should. The game empties the keyboard buffer
// as it starts to wait for some keys (Enter on the ready screen and the table, the name entry),
// a moment after it has drawn what asks for them; a key pressed in that moment is dropped, as on
// the PC, and is pressed again.
export async function pressUntil(page, key, name, tries = 10) {
  for (let attempt = 1; attempt <= tries; attempt++) {
    await page.keyboard.press(key);
    try {
      await waitForScreen(page, name, 1500);
      return;
    } catch (error) {
      if (attempt === tries) throw error;
    }
  }
}

// Taps the touch control until the screen shows what it should (see pressUntil).
export async function tapUntil(page, selector, name, tries = 10) {
  for (let attempt = 1; attempt <= tries; attempt++) {
    await page.tap(selector);
    try {
      await waitForScreen(page, name, 1500);
      return;
    } catch (error) {
      if (attempt === tries) throw error;
    }
  }
}

// Where the page put its picture and the controls a finger can reach, in CSS pixels, for the
// checks that the controls are large enough and never cover the play field.
export async function controlsLayout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    const controls = [];
    for (const element of document.querySelectorAll('.touch-key, #name-field, #bar button')) {
      if (element.offsetParent === null || element.getBoundingClientRect().width === 0) continue;
      controls.push({
        name: element.getAttribute('aria-label') ?? element.textContent,
        touchKey: element.classList.contains('touch-key'),
        ...box(element),
      });
    }
    return {
      view: { width: window.innerWidth, height: window.innerHeight },
      canvas: box(document.getElementById('screen')),
      controls,
      keys: controls.filter((control) => control.touchKey).map((control) => control.name),
    };
  });
}

// The page of a browser of the caller's at the address, ready to start, with the screen reader
// installed; the errors the page throws are gathered in `errors`.
export async function openPage(context, url, palette) {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
  await installScreenReader(page, palette);
  return { page, errors };
}

export async function cannonX(page) {
  return page.evaluate(() => window.spindropperCannonX());
}

// Waits until the cannon's middle, against `from`, passes the test (x, from) => boolean.
export async function waitForCannon(page, test, from) {
  await page.waitForFunction(([source, x0]) => {
    const x = window.spindropperCannonX();
    return x >= 0 && eval(source)(x, x0);
  }, [test.toString(), from], { polling: 50, timeout: 10000 });
}

// From the start overlay into play by touch: the tap that starts, Enter on the title and on the
// ready screen.
export async function tapIntoPlay(page) {
  await page.tap('#overlay');
  await waitForScreen(page, 'titlePrompt');
  await tapUntil(page, '.touch-enter', 'titleEnded');
  await waitForScreen(page, 'readyForEnter');
  await tapUntil(page, '.touch-enter', 'play');
}
