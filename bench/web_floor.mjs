// The browser's own floor for the page's picture: a bare page that puts a 320x200 frame on a
// canvas shown at 960x720 (sharp pixels, the low-latency 2D canvas the page uses) 70 times a
// second, every frame changed over the same share of rows as in play, and nothing else: no
// program, no sound, no keys. Its CPU is what chromium costs for the picture alone, to set the
// page's beside, as the native floor stands beside the desktop game.
//
//   node bench/web_floor.mjs NODE_MODULES [SECONDS]
//
// Prints NAME=VALUE lines: presents_per_s, floor_cpu_pct (every chromium process, % of one core)
// and cpu_pct_KIND for each kind of process.

import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { cpuSample, cpuSince } from './web_cpu.mjs';
import { launchBrowser, loadPlaywright } from '../tests/web/page_driver.mjs';

const [nodeModules, secondsText] = process.argv.slice(2);
if (!nodeModules) {
  console.error('usage: node bench/web_floor.mjs NODE_MODULES [SECONDS]');
  process.exit(2);
}
const seconds = Number(secondsText ?? 20);

// 172 of the 200 rows change each frame, as in play (the stars over the sky, the spiders).
const page = `<!doctype html>
<html><head><meta charset="utf-8"><style>
  body { margin: 0; background: #111; }
  canvas { position: absolute; left: 20px; top: 16px; width: 960px; height: 720px;
    image-rendering: pixelated; }
</style></head><body><canvas width="320" height="200"></canvas><script>
  const context = document.querySelector('canvas').getContext('2d', { alpha: false, desynchronized: true });
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const periodMs = 1000 / 70.086;
  const channel = new MessageChannel();
  let frame = 0;
  let next = performance.now();
  window.presents = 0;
  function draw() {
    frame++;
    for (let y = 0; y < 172; y++) {
      const row = y * 320;
      for (let x = 0; x < 320; x++) pixels[row + x] = 0xff000000 | ((x + y + frame) & 0xff) * 0x010101;
    }
    context.putImageData(image, 0, 0, 0, 0, 320, 172);
    window.presents++;
    next += periodMs;
    setTimeout(() => channel.port2.postMessage(0), Math.max(0, next - performance.now()));
  }
  channel.port1.onmessage = draw;
  draw();
</script></body></html>`;

const server = createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'text/html' });
  response.end(page);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const playwright = loadPlaywright(nodeModules);
const profile = mkdtempSync(join(tmpdir(), 'spindropper-floor-profile-'));
const context = await launchBrowser(playwright, profile);
try {
  const tab = context.pages()[0] ?? (await context.newPage());
  await tab.goto(`http://127.0.0.1:${server.address().port}/`);
  await tab.waitForFunction(() => window.presents > 140); // two seconds in
  const presents0 = await tab.evaluate(() => window.presents);
  const start = cpuSample();
  await tab.waitForTimeout(seconds * 1000);
  const cpu = cpuSince(start);
  const presents1 = await tab.evaluate(() => window.presents);
  console.log(`presents_per_s=${((presents1 - presents0) / cpu.seconds).toFixed(2)}`);
  console.log(`floor_cpu_pct=${cpu.pct.toFixed(1)}`);
  for (const [name, pct] of Object.entries(cpu.byKind)) console.log(`${name}=${pct.toFixed(1)}`);
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
