// Writes the page's service worker for the build in FOLDER: the template's BUILD line becomes the
// build's name (a digest of every file's name and bytes), each file's SHA-256 (its first 128
// bits, as hex), every file of the folder but the worker itself, and the files LATER that the
// worker keeps only when a page asks for them (the world table's module). Any change of any file
// is a new build, which the browsers that keep the page take, once, in place of the old one.
//
//   node tools/web/stamp_service_worker.mjs TEMPLATE FOLDER [LATER...]

import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

export const WORKER = 'service_worker.js';
const UNSTAMPED = "const BUILD = { version: 'unstamped', files: {}, later: [] };";

function filesOf(folder, root = folder) {
  const files = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) files.push(...filesOf(path, root));
    else if (entry.isFile()) files.push(relative(root, path).split(sep).join('/'));
  }
  return files;
}

export const DIGEST_HEX = 32;

// The build of the folder as it is now: its name, each file's digest, and those kept later.
export function buildOf(folder, later = []) {
  const files = {};
  const build = createHash('sha256');
  for (const path of filesOf(folder).filter((path) => path !== WORKER).sort()) {
    files[path] = createHash('sha256').update(readFileSync(join(folder, path))).digest('hex')
      .slice(0, DIGEST_HEX);
    build.update(`${path} ${files[path]}\n`);
  }
  const missing = later.filter((path) => !(path in files));
  if (missing.length > 0) throw new Error(`not in the folder: ${missing.join(', ')}`);
  return { version: build.digest('hex').slice(0, 16), files, later };
}

// The worker's text for the folder as it is now.
export function stampedWorker(template, folder, later = []) {
  if (!template.includes(UNSTAMPED)) throw new Error(`the template has no line ${UNSTAMPED}`);
  const build = buildOf(folder, later);
  return template.replace(UNSTAMPED, `const BUILD = ${JSON.stringify(build, null, 2)};`);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [template, folder, ...later] = process.argv.slice(2);
  if (!template || !folder) {
    console.error('usage: node tools/web/stamp_service_worker.mjs TEMPLATE FOLDER [LATER...]');
    process.exit(2);
  }
  writeFileSync(join(folder, WORKER), stampedWorker(readFileSync(template, 'utf8'), folder, later));
}
