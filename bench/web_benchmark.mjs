// The game's page in headless chromium, measured: load, first frame, frames shown and their gaps
// in play, the CPU of every chromium process, and the share of it that is the machine's own.
// Run by bench/measure-web.sh, which measures the native game beside it.
//
//   node bench/web_benchmark.mjs WEB_FOLDER NODE_MODULES [PLAY_SECONDS]
//
// Prints NAME=VALUE lines:
//   ready_ms           navigation to the start overlay: module compiled, files mounted and filled
//   first_frame_ms     the player's click to the first frame on the canvas (the game's own start-up,
//                      with its 0.5 s pause after the sound card line, is in it)
//   load_to_frame_ms   the two together, the click coming as soon as the overlay asks for it
//   presents_per_s     frames put on the canvas a second over the play sample
//   max_gap_ms         the longest time between two frames in the sample
//   page_cpu_pct       CPU of all chromium processes over the sample, % of one core
//   machine_pct        the program's own time (the machine, without putting frames on the canvas)
//   canvas_pct         the time putting frames on the canvas
//   painted_rows_per_frame, painted_pct   the rows, and the share of the canvas's pixels, painted
//                      for a frame on average (only the rectangle a frame changed is painted)
//   unchanged_pct      the frames that changed nothing and left the canvas alone, % of all
//   in_play            1 when the play screen showed at both ends of the sample
//   idle_ready_cpu_pct CPU of all chromium processes over 10 s of the ready screen waiting for
//                      Enter (a still screen), % of one core
//   ready_unchanged_pct  the frames of that sample that left the canvas alone, % of all

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { cpuSample, cpuSince } from './web_cpu.mjs';
import {
  SCREENS,
  installScreenReader,
  launchBrowser,
  loadPlaywright,
  pressUntil,
  readPalette,
  startServer,
  waitForScreen,
} from '../tests/web/page_driver.mjs';

const [webFolder, nodeModules, playSecondsText] = process.argv.slice(2);
if (!webFolder || !nodeModules) {
  console.error('usage: node bench/web_benchmark.mjs WEB_FOLDER NODE_MODULES [PLAY_SECONDS]');
  process.exit(2);
}
const playSeconds = Number(playSecondsText ?? 20);
const readySeconds = 10;

async function onScreen(page, name) {
  return page.evaluate((source) => eval(source)(window.spindropperScreen(), window.spindropperCount),
    SCREENS[name].toString());
}

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const profile = mkdtempSync(join(tmpdir(), 'spindropper-bench-profile-'));
const served = await startServer(webFolder);
const context = await launchBrowser(playwright, profile,
  (process.env.CHROMIUM_FLAGS ?? '').split(' ').filter(Boolean));
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(served.url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
  const readyMs = await page.evaluate(() => performance.now());
  await installScreenReader(page, palette);
  await page.click('#overlay');
  await page.waitForFunction(() => window.spindropper.stats.firstPresentMs !== null, null,
    { timeout: 10000 });
  const firstFrame = await page.evaluate(() => {
    const stats = window.spindropper.stats;
    return { frame: stats.firstPresentMs, start: stats.startMs };
  });

  await waitForScreen(page, 'titlePrompt');
  await pressUntil(page, 'Enter', 'titleEnded');
  await waitForScreen(page, 'readyForEnter');
  // The ready screen waiting for Enter, a still screen, as the native measurement samples it.
  await page.waitForTimeout(1000);
  await page.evaluate(() => window.spindropper.resetStats());
  const readyStart = cpuSample();
  await page.waitForTimeout(readySeconds * 1000);
  const readyCpu = cpuSince(readyStart);
  const readyStats = await page.evaluate(() => ({ ...window.spindropper.stats }));
  const stillOnReady = await onScreen(page, 'readyForEnter');
  await pressUntil(page, 'Enter', 'play');
  // Two seconds into play before the sample: past the fade-in.
  await page.waitForTimeout(2000);

  const inPlayAtStart = await onScreen(page, 'play');
  await page.evaluate(() => window.spindropper.resetStats());
  const playStart = cpuSample();
  const wall0 = playStart.atMs;
  // The player of the native measurement: right and fire, left and fire, every two seconds.
  for (let second = 0; second + 2 <= playSeconds; second += 2) {
    await page.keyboard.press(second % 4 === 0 ? 'ArrowRight' : 'ArrowLeft');
    await page.keyboard.press('Space');
    await page.waitForTimeout(Math.max(0, wall0 + (second + 2) * 1000 - performance.now()));
  }
  const playCpu = cpuSince(playStart);
  const stats = await page.evaluate(() => ({ ...window.spindropper.stats, now: performance.now() }));
  const inPlayAtEnd = await onScreen(page, 'play');

  const sampleMs = stats.now - stats.sinceMs;
  const out = {
    ready_ms: readyMs.toFixed(0),
    first_frame_ms: (firstFrame.frame - firstFrame.start).toFixed(0),
    load_to_frame_ms: (readyMs + firstFrame.frame - firstFrame.start).toFixed(0),
    presents_per_s: ((stats.presents * 1000) / sampleMs).toFixed(2),
    max_gap_ms: stats.maxGapMs.toFixed(1),
    page_cpu_pct: playCpu.pct.toFixed(1),
    machine_pct: ((100 * (stats.runningMs - stats.canvasMs)) / sampleMs).toFixed(2),
    canvas_pct: ((100 * stats.canvasMs) / sampleMs).toFixed(2),
    sample_s: (sampleMs / 1000).toFixed(1),
    painted_rows_per_frame: stats.presents ? (stats.paintedRows / stats.presents).toFixed(1) : 'NA',
    painted_pct: stats.presents ? ((100 * stats.paintedPixels) / stats.presents / 64000).toFixed(1) : 'NA',
    unchanged_pct: stats.presents ? ((100 * stats.unchangedFrames) / stats.presents).toFixed(1) : 'NA',
    in_play: inPlayAtStart && inPlayAtEnd ? 1 : 0,
    idle_ready_cpu_pct: stillOnReady
      ? readyCpu.pct.toFixed(1)
      : 'NA',
    ready_unchanged_pct: readyStats.presents
      ? ((100 * readyStats.unchangedFrames) / readyStats.presents).toFixed(1)
      : 'NA',
  };
  for (const [name, pct] of Object.entries(playCpu.byKind)) out[name] = pct.toFixed(1);
  for (const [name, value] of Object.entries(out)) console.log(`${name}=${value}`);
} finally {
  await context.close();
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
