// The CPU of the browser a benchmark started: every process below this one, read from /proc.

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
