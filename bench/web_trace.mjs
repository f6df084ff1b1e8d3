// Where the page's time goes in play: a trace of chromium's own events over a few seconds of play,
// summed by thread and by event. It prints, per second of the sample,
//
//   thread  PROCESS/THREAD  MS    the thread's busy time (its outermost events)
//   event   PROCESS/THREAD  MS  COUNT  NAME   the time in the event itself, its inner events left out
//
// for the threads and events over 0.1 ms a second. A trace costs the browser time of its own, so
// these are shares to compare, not the page's CPU (bench/measure-web.sh measures that).
//
//   node bench/web_trace.mjs WEB_FOLDER NODE_MODULES [SECONDS] [TRACE_JSON]
//
// (`node bench/web_trace.mjs build-web/web build-web/npm/node_modules` after `make web-test`.)
// TRACE_JSON keeps the whole trace, for chromium's trace viewer or ui.perfetto.dev.

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import {
  CHROMIUM,
  chromiumArgs,
  installScreenReader,
  loadPlaywright,
  pressUntil,
  readPalette,
  startServer,
  waitForScreen,
} from '../tests/web/page_driver.mjs';

const [webFolder, nodeModules, secondsText, traceArg] = process.argv.slice(2);
if (!webFolder || !nodeModules) {
  console.error('usage: node bench/web_trace.mjs WEB_FOLDER NODE_MODULES [SECONDS] [TRACE_JSON]');
  process.exit(2);
}
const seconds = Number(secondsText ?? 5);
const scratch = mkdtempSync(join(tmpdir(), 'spindropper-trace-'));
const tracePath = traceArg ?? join(scratch, 'trace.json');
const categories = ['toplevel', 'viz', 'cc', 'gpu', 'blink', 'v8', 'renderer.scheduler', 'ui',
  'benchmark', 'skia', 'disabled-by-default-devtools.timeline'];

const playwright = loadPlaywright(nodeModules);
const palette = readPalette(join(webFolder, 'SPINDRP.DAT'));
const served = await startServer(webFolder);
// A tracing browser is a plain one: the page as measure-web.sh plays it, without a profile.
const browser = await playwright.chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: chromiumArgs(),
});
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 940 } });
  await page.goto(served.url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
  await installScreenReader(page, palette);
  await page.click('#overlay');
  await waitForScreen(page, 'titlePrompt');
  await pressUntil(page, 'Enter', 'titleEnded');
  await waitForScreen(page, 'readyForEnter');
  await pressUntil(page, 'Enter', 'play');
  await page.waitForTimeout(2000); // past the fade-in
  await browser.startTracing(page, { path: tracePath, categories });
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Space');
  await page.waitForTimeout(seconds * 1000);
  await browser.stopTracing();
} finally {
  await browser.close();
  served.server.close();
}

const trace = JSON.parse(readFileSync(tracePath, 'utf8'));
const events = Array.isArray(trace) ? trace : trace.traceEvents;
const processNames = new Map();
const threadNames = new Map();
for (const e of events) {
  if (e.ph !== 'M') continue;
  if (e.name === 'process_name') processNames.set(e.pid, e.args.name);
  if (e.name === 'thread_name') threadNames.set(`${e.pid}/${e.tid}`, e.args.name);
}
const threadOf = (e) =>
  `${processNames.get(e.pid) ?? e.pid}/${threadNames.get(`${e.pid}/${e.tid}`) ?? e.tid}`;

// Complete events of each thread, outermost first; an event's own time is its length less the
// lengths of the events directly inside it.
const byThread = new Map();
let first = Infinity;
let last = -Infinity;
for (const e of events) {
  if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
  first = Math.min(first, e.ts);
  last = Math.max(last, e.ts + e.dur);
  const key = `${e.pid}/${e.tid}`;
  if (!byThread.has(key)) byThread.set(key, []);
  byThread.get(key).push(e);
}
const spanS = (last - first) / 1e6;
const busy = new Map();
const own = new Map();
for (const list of byThread.values()) {
  list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const open = [];
  const entries = [];
  for (const e of list) {
    while (open.length && open[open.length - 1].end <= e.ts) open.pop();
    const thread = threadOf(e);
    if (open.length) {
      open[open.length - 1].inner += e.dur;
    } else {
      busy.set(thread, (busy.get(thread) ?? 0) + e.dur);
    }
    const entry = { end: e.ts + e.dur, inner: 0, dur: e.dur, key: `${thread}\t${e.name}` };
    open.push(entry);
    entries.push(entry);
  }
  for (const entry of entries) {
    const sum = own.get(entry.key) ?? { us: 0, count: 0 };
    sum.us += Math.max(0, entry.dur - entry.inner);
    sum.count++;
    own.set(entry.key, sum);
  }
}

const perSecond = (us) => us / 1000 / spanS;
console.log(`# ${spanS.toFixed(1)} s of play traced; ms of each second`);
for (const [thread, us] of [...busy].sort((a, b) => b[1] - a[1])) {
  if (perSecond(us) >= 0.1) console.log(`thread\t${thread}\t${perSecond(us).toFixed(2)}`);
}
for (const [key, sum] of [...own].sort((a, b) => b[1].us - a[1].us)) {
  if (perSecond(sum.us) < 0.1) break;
  const [thread, name] = key.split('\t');
  console.log(`event\t${thread}\t${perSecond(sum.us).toFixed(2)}\t${(sum.count / spanS).toFixed(1)}\t${name}`);
}
if (!traceArg) rmSync(scratch, { recursive: true, force: true });
