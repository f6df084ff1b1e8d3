#!/usr/bin/env bash
# measure-web.sh [WEB_BUILD_DIR] [BUILD_DIR]: the game's page in headless chromium beside the
# native game under Xvfb, in the same run.
#
# The page (bench/web_benchmark.mjs, REPS runs, medians): load and first frame, frames put on the
# canvas a second over PLAY_SECONDS of play and the longest gap between two, the CPU of every
# chromium process, and the share of the page's time that is the machine's own; the CPU of a still
# screen (the ready screen waiting for Enter) and the share of the canvas painted. The native game:
# bench/measure-picture.sh (REPS runs, without the floor and the latency runs), its CPU in play
# with its X server's beside it, and on the ready screen.
# Each run of the page is followed by one of the browser's floor (bench/web_floor.mjs: a bare page
# putting a changing 320x200 frame on a 960x720 canvas 70 times a second), and the page's CPU is
# given as a ratio to it. Then the sizes of what the page loads, as served and gzipped.
#
# Env: REPS (3), PLAY_SECONDS (20), OUT (/tmp/spindropper-measure-web), NATIVE (1: also the
# native game), CHROMIUM_FLAGS (extra flags for chromium).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WEB_BUILD=$(cd "${1:-$HERE/../build-web}" && pwd)
BUILD=$(cd "${2:-$HERE/../build}" && pwd)
REPS=${REPS:-3}
PLAY_SECONDS=${PLAY_SECONDS:-20}
OUT=${OUT:-/tmp/spindropper-measure-web}
NATIVE=${NATIVE:-1}
WEB=$WEB_BUILD/web
MODULES=$WEB_BUILD/npm/node_modules
[[ -f $WEB/spindropper.wasm && -d $MODULES/playwright-core ]] ||
  { echo "run make web-test first (the page and playwright-core in $WEB_BUILD)" >&2; exit 1; }
mkdir -p "$OUT"
rm -f "$OUT"/web-*.txt "$OUT"/floor-*.txt

median() {  # median NAME FILE...: the median of NAME=VALUE over the files
  local name=$1
  shift
  grep -h "^$name=" "$@" | cut -d= -f2 | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) print "NA"; else if (NR % 2) print v[(NR + 1) / 2];
    else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

echo "# $(nproc) cores, $(chromium --version 2>/dev/null | head -n 1), game $(git -C "$HERE/.." rev-parse --short HEAD 2>/dev/null || echo ?)"
runs=()
for ((rep = 1; rep <= REPS; rep++)); do
  node "$HERE/web_benchmark.mjs" "$WEB" "$MODULES" "$PLAY_SECONDS" >"$OUT/web-$rep.txt"
  if grep -q '^in_play=1' "$OUT/web-$rep.txt"; then
    runs+=("$OUT/web-$rep.txt")
  else
    echo "WARNING: web run $rep was not in play at both ends of the sample; left out" >&2
  fi
  echo "web run $rep: $(tr '\n' ' ' <"$OUT/web-$rep.txt")"
  # The browser's own floor for the picture, in turn with the page.
  node "$HERE/web_floor.mjs" "$MODULES" "$PLAY_SECONDS" >"$OUT/floor-$rep.txt"
  echo "floor run $rep: $(tr '\n' ' ' <"$OUT/floor-$rep.txt")"
done

echo
echo "== the page in headless chromium, medians of ${#runs[@]} runs"
for name in ready_ms first_frame_ms load_to_frame_ms presents_per_s max_gap_ms page_cpu_pct \
  cpu_pct_renderer cpu_pct_gpu_process cpu_pct_utility cpu_pct_browser machine_pct canvas_pct \
  painted_rows_per_frame painted_pct unchanged_pct idle_ready_cpu_pct ready_unchanged_pct; do
  printf '%-20s %s\n' "$name" "$(median "$name" "${runs[@]}")"
done | tee "$OUT/web-medians.txt"

floors=("$OUT"/floor-*.txt)
echo
echo "== the browser's floor (bench/web_floor.mjs: the picture alone), medians of ${#floors[@]} runs"
for name in presents_per_s floor_cpu_pct cpu_pct_renderer cpu_pct_gpu_process; do
  printf '%-20s %s\n' "$name" "$(median "$name" "${floors[@]}")"
done | tee "$OUT/floor-medians.txt"
page_cpu=$(median page_cpu_pct "${runs[@]}")
floor_cpu=$(median floor_cpu_pct "${floors[@]}")
printf '%-20s %s\n' "page/floor" "$(awk -v a="$page_cpu" -v b="$floor_cpu" 'BEGIN {
  if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "NA"}')"

echo
echo "== what the page loads (bytes, and gzip -9)"
total=0
total_gz=0
for file in spindropper.wasm spindropper.js page.js index.html style.css SPINDRP.DAT; do
  bytes=$(stat -c %s "$WEB/$file")
  gz=$(gzip -9 -c "$WEB/$file" | wc -c)
  printf '%-18s %8d %8d\n' "$file" "$bytes" "$gz"

done | tee "$OUT/sizes.txt"
for file in spindropper.wasm spindropper.js page.js; do
  total=$((total + $(stat -c %s "$WEB/$file")))
  total_gz=$((total_gz + $(gzip -9 -c "$WEB/$file" | wc -c)))
done
printf '%-18s %8d %8d\n' "wasm + JS" "$total" "$total_gz" | tee -a "$OUT/sizes.txt"

if [[ $NATIVE == 1 ]]; then
  echo
  echo "== the native game under Xvfb (bench/measure-picture.sh, $REPS runs)"
  OUT=$OUT/native REPS=$REPS FLOOR=0 LATENCY=0 bash "$HERE/measure-picture.sh" "$BUILD" |
    grep -E '^(figure|play_cpu_pct|xvfb_play_cpu_pct|idle_ready_cpu_pct|maxrss_mb)' | tee "$OUT/native.txt"
fi
