// A tap on the touch controls beside a key of the keyboard, measured on the game's page in
// headless chromium emulating a phone: from the event (its timeStamp) to the frame put on the
// canvas that shows the cannon moving, for Right and Left in turn, the cannon stopped between two
// trials. Taps and keys alternate, so that both meet the same load.
//
//   node bench/web_latency.mjs WEB_FOLDER NODE_MODULES [TRIALS]
//
// Prints NAME=VALUE lines: key_median_ms, key_p90_ms, tap_median_ms, tap_p90_ms,
// tap_minus_key_median_ms (the target: within one display frame, 16.7 ms at 60 Hz), and
// key_dispatch_median_ms, tap_dispatch_median_ms: the part of it from the event's timeStamp to
// the page's first handler, which is the browser's own (its touch events reach a page a frame
// later than its keys, a bare page's as well).

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import {
  PHONE_UPRIGHT,
  installScreenReader,
  launchPhone,
  loadPlaywright,
  readPalette,
  startServer,
  tapIntoPlay,
} from '../tests/web/page_driver.mjs';

const [webFolder, nodeModules, trialsText] = process.argv.slice(2);
if (!webFolder || !nodeModules) {
  console.error('usage: node bench/web_latency.mjs WEB_FOLDER NODE_MODULES [TRIALS]');
  process.exit(2);
}
const trials = Number(trialsText ?? 16);

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const profile = mkdtempSync(join(tmpdir(), 'spindropper-latency-'));
const served = await startServer(webFolder);
const context = await launchPhone(playwright, profile, PHONE_UPRIGHT);

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(served.url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await installScreenReader(page, palette);
  await tapIntoPlay(page);

  // Each frame the page puts: the cannon's left edge on its rows (the colours 80 to 91 of the
  // palette as the canvas shows them), and when the frame was put; each key and tap: when it came.
  await page.evaluate((dac) => {
    const expand = (v) => (v << 2) | (v >> 4);
    const cannon = new Set();
    for (let i = 80; i <= 91; i++) {
      cannon.add((expand(dac[i * 3]) << 16) | (expand(dac[i * 3 + 1]) << 8) | expand(dac[i * 3 + 2]));
    }
    const watch = { frames: [], inputs: [] };
    window.latencyWatch = watch;
    window.spindropper.stats.frameWatch = function (rgba, atMs) {
      let left = -1;
      for (let y = 178; y < 192 && left < 0; y++) {
        for (let x = 0; x < 320; x++) {
          const p = (y * 320 + x) * 4;
          if (cannon.has((rgba[p] << 16) | (rgba[p + 1] << 8) | rgba[p + 2])) {
            left = x;
            break;
          }
        }
      }
      watch.frames.push({ atMs, left });
    };
    const input = (event) => watch.inputs.push({ atMs: event.timeStamp, handledMs: performance.now() });
    window.addEventListener('keydown', input, true);
    window.addEventListener('pointerdown', input, true);
  }, palette);

  const frameCount = () => page.evaluate(() => window.latencyWatch.frames.length);
  // Waits until the cannon has stood still over six frames.
  async function still() {
    await page.waitForFunction(() => {
      const frames = window.latencyWatch.frames.slice(-6);
      return frames.length === 6 && frames.every((f) => f.left === frames[0].left && f.left >= 0);
    }, null, { polling: 20, timeout: 10000 });
  }
  // The time from the input to the first frame showing the cannon elsewhere.
  async function measure(act) {
    await still();
    const from = await frameCount();
    const inputs = await page.evaluate(() => window.latencyWatch.inputs.length);
    await act();
    await page.waitForFunction(([n, i]) => {
      const watch = window.latencyWatch;
      if (watch.inputs.length <= i) return false;
      const before = watch.frames[n - 1].left;
      return watch.frames.slice(n).some((f) => f.left !== before);
    }, [from, inputs], { polling: 20, timeout: 10000 });
    return page.evaluate(([n, i]) => {
      const watch = window.latencyWatch;
      const before = watch.frames[n - 1].left;
      const moved = watch.frames.slice(n).find((f) => f.left !== before);
      const input = watch.inputs[i];
      return { total: moved.atMs - input.atMs, dispatch: input.handledMs - input.atMs };
    }, [from, inputs]);
  }

  const key = [];
  const tap = [];
  for (let trial = 0; trial < trials; trial++) {
    const direction = trial % 2 === 0 ? 'Right' : 'Left';
    // The keyboard hides the touch controls; the tap that brings them back is not timed.
    key.push(await measure(() => page.keyboard.press(`Arrow${direction}`)));
    await page.keyboard.press('ArrowDown');
    await page.tap('#stage');
    await page.waitForFunction(() => document.body.dataset.touchKeys === '2');
    tap.push(await measure(() => page.tap(`.touch-${direction.toLowerCase()}`)));
    await page.tap('.touch-stop');
  }
  const of = (list, field) => list.map((trial) => trial[field]);
  const out = {
    trials,
    key_median_ms: quantile(of(key, 'total'), 0.5).toFixed(1),
    key_p90_ms: quantile(of(key, 'total'), 0.9).toFixed(1),
    tap_median_ms: quantile(of(tap, 'total'), 0.5).toFixed(1),
    tap_p90_ms: quantile(of(tap, 'total'), 0.9).toFixed(1),
    tap_minus_key_median_ms: (quantile(of(tap, 'total'), 0.5) - quantile(of(key, 'total'), 0.5)).toFixed(1),
    key_dispatch_median_ms: quantile(of(key, 'dispatch'), 0.5).toFixed(1),
    tap_dispatch_median_ms: quantile(of(tap, 'dispatch'), 0.5).toFixed(1),
  };
  for (const [name, value] of Object.entries(out)) console.log(`${name}=${value}`);
} finally {
  await context.close();
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
