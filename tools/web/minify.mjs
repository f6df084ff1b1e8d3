// Makes a script or a style sheet of the page small for the wire. A script: terser (Debian's
// node-terser) takes out the comments and the blanks and gives the local names one or two
// letters; what the page, the module and the tests name from outside (properties, data
// attributes, exported functions) stays. A style sheet (.css): its comments go, each run of blanks
// becomes one, and none is left beside a brace or a semicolon (the page's style sheets have none
// of these inside a quoted text). The sources under platform/host/web keep their comments; the
// build serves the small copies.
//
//   NODE_PATH=/usr/share/nodejs node tools/web/minify.mjs SOURCE OUT

import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { minify } = require('terser');

const [source, out] = process.argv.slice(2);
if (!source || !out) {
  console.error('usage: node tools/web/minify.mjs SOURCE OUT');
  process.exit(2);
}
const text = readFileSync(source, 'utf8');
if (source.endsWith('.css')) {
  const small = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, ' ')
    .replace(/\s*([{};])\s*/g, '$1').trim();
  writeFileSync(out, small + '\n');
} else {
  const result = await minify(text, {
    ecma: 2020,
    compress: { passes: 2 },
    mangle: true,
    format: { comments: false },
  });
  writeFileSync(out, result.code + '\n');
}
