// The CPU of the browser a benchmark started: every process below this one, read from /proc.
//
//   const start = cpuSample();  ...  const { pct, byKind } = cpuSince(start);

import { readFileSync, readdirSync } from 'node:fs';

export const ticksPerSecond = 100; // USER_HZ on Linux

// CPU ticks (user and system) of every process below this one: the browser and its helpers.
export function descendantTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const byKind = {};
  for (const [pid, value] of ticks) {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) {
      if (p === process.pid) {
        total += value;
        let kind = 'browser';
        try {
          const type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
          if (type) kind = type[1];
        } catch {
          kind = 'gone';
        }
        byKind[kind] = (byKind[kind] ?? 0) + value;
        break;
      }
    }
  }
  descendantTicks.byKind = byKind;
  return total;
}

// The browser's ticks now, in all and by kind of process, and the moment they were read.
export function cpuSample() {
  const total = descendantTicks();
  return { total, byKind: descendantTicks.byKind, atMs: performance.now() };
}

// The CPU the browser used since `start`, % of one core: in all (`pct`), and by kind of process
// (`byKind`, named as the NAME=VALUE lines name them: cpu_pct_gpu_process and the like); and the
// seconds it was measured over.
export function cpuSince(start) {
  const end = cpuSample();
  const seconds = (end.atMs - start.atMs) / 1000;
  const pct = (ticks) => (100 * ticks) / ticksPerSecond / seconds;
  const byKind = {};
  for (const kind of Object.keys(end.byKind)) {
    byKind[`cpu_pct_${kind.replace(/-/g, '_')}`] = pct(end.byKind[kind] - (start.byKind[kind] ?? 0));
  }
  return { pct: pct(end.total - start.total), byKind, seconds };
}
