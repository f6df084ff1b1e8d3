// Serves the game's page (BUILD/web) on 127.0.0.1 for `make serve`, the browser tests and the
// benchmark: static files only, with the types browsers want (application/wasm lets the module
// compile while it downloads), and no caching headers, so a rebuild shows at the next reload.
// A benchmark may pass `served`, called with the path, the status and the bytes of each answer.
//
//   node tools/web/serve.mjs FOLDER [PORT]     PORT 0 or none: a free port
//
// Prints "serving http://127.0.0.1:PORT/" once it listens.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.DAT': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
};

export function servePage(folder, port = 0, served = null) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
      if (served) served(path, 200, request.method === 'HEAD' ? new Uint8Array(0) : body);
    } catch {
      response.writeHead(404).end();
      if (served) served(path, 404, new Uint8Array(0));
    }
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolvePromise(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node tools/web/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const server = await servePage(folder, Number(port ?? 0));
  console.log(`serving http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
