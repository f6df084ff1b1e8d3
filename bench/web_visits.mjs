// What a player's browser downloads: a first visit on a phone (headless chromium emulating one)
// from the navigation until the page is kept for offline play (its service worker installed, the
// whole build in its cache), counted by the server as it answers, each answer also gzipped at
// level 9 as a server that compresses would send it; then a second visit with the network cut
// off at the browser, which must reach the start overlay, and the requests the server saw for it.
//
//   node bench/web_visits.mjs WEB_FOLDER NODE_MODULES
//
// Prints NAME=VALUE lines: first_visit_requests, first_visit_bytes, first_visit_gzip_bytes (the
// target: under 150 KB, 150000 bytes), then each file as file_PATH=BYTES/GZIP_BYTES, and
// second_visit_offline_ready (1 when the page reached the start overlay offline),
// second_visit_requests (what reached the server, 0 offline) and second_visit_ready_ms.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { PHONE_UPRIGHT, launchPhone, loadPlaywright, startServer } from '../tests/web/page_driver.mjs';

const [webFolder, nodeModules] = process.argv.slice(2);
if (!webFolder || !nodeModules) {
  console.error('usage: node bench/web_visits.mjs WEB_FOLDER NODE_MODULES');
  process.exit(2);
}

const answers = [];
const served = await startServer(webFolder, (path, status, body) => {
  answers.push({ path, status, bytes: body.length, gzip: body.length ? gzipSync(body, { level: 9 }).length : 0 });
});
const playwright = loadPlaywright(nodeModules);
const profile = mkdtempSync(join(tmpdir(), 'spindropper-visits-'));
const context = await launchPhone(playwright, profile, PHONE_UPRIGHT);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(served.url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
  await page.waitForFunction(() => document.body.dataset.offline === 'ready', null, { timeout: 60000 });
  const first = answers.splice(0);
  const sum = (list, key) => list.reduce((total, answer) => total + answer[key], 0);
  console.log(`first_visit_requests=${first.length}`);
  console.log(`first_visit_bytes=${sum(first, 'bytes')}`);
  console.log(`first_visit_gzip_bytes=${sum(first, 'gzip')}`);
  const byFile = new Map();
  for (const answer of first) {
    const seen = byFile.get(answer.path) ?? { bytes: 0, gzip: 0, times: 0 };
    byFile.set(answer.path, { bytes: seen.bytes + answer.bytes, gzip: seen.gzip + answer.gzip, times: seen.times + 1 });
  }
  for (const [path, file] of [...byFile].sort()) {
    console.log(`file_${path}=${file.bytes}/${file.gzip}${file.times > 1 ? ` (${file.times} times)` : ''}`);
  }

  await context.setOffline(true);
  const start = Date.now();
  await page.reload();
  const offlineReady = await page.waitForFunction(() => document.body.dataset.state === 'ready', null,
    { timeout: 30000 }).then(() => 1, () => 0);
  console.log(`second_visit_offline_ready=${offlineReady}`);
  console.log(`second_visit_ready_ms=${Date.now() - start}`);
  console.log(`second_visit_requests=${answers.length}`);
} finally {
  await context.close();
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
