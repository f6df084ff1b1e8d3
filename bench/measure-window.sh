#!/usr/bin/env bash
# measure-window.sh [BUILD_DIR]: CPU and memory of the test card showing its window at 70 frames
# a second for 20 s under our own Xvfb, beside the native floor measured the same way (the same
# harness, bench/harness.sh, and the same 960x720 window). The test card draws a moving block
# every retrace, so every frame is new and none is skipped: this is the cost of the present path
# alone. The test card runs with no settings; the floor at its best (SDL's software renderer with
# a plain XShm put).
#
# Env: OUT (/tmp/spindropper-window), REPS (3), RUN_SECONDS (20), SPINDROPPER_NATIVE_FLOOR, and
#      any SPINDROPPER_* setting of the host (SPINDROPPER_SCALING=nearest, ...).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/harness.sh"
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${OUT:-/tmp/spindropper-window}
REPS=${REPS:-3}
RUN_SECONDS=${RUN_SECONDS:-20}
BENCH=$BUILD/spindropper-bench
[[ -x $BENCH ]] || { echo "build $BENCH first" >&2; exit 1; }

need_cmds Xvfb:xvfb /usr/bin/time:time pgrep:procps sdl2-config:libsdl2-dev g++:g++
mkdir -p "$OUT"
FLOOR=1
have_floor || { floor_missing_note; FLOOR=0; }
((FLOOR)) && build_floor
trap stop_xvfb EXIT
start_xvfb 1024x768
describe_machine

TSV=$OUT/runs.tsv
echo -e "config\trep\tframes\tloop_cpu_pct\tmaxrss_mb\tload1" >"$TSV"
for ((rep = 1; rep <= REPS; rep++)); do
  for name in floor testcard; do
    [[ $name == floor ]] && ((FLOOR == 0)) && continue
    d=$OUT/runs/$name-$rep
    rm -rf "$d"
    mkdir -p "$d"
    if [[ $name == floor ]]; then
      measure_run "$d" DISPLAY="$DISP" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        FLOOR_W=960 FLOOR_H=720 -- "$OUT/frameloop" $((70 * RUN_SECONDS))
    else
      measure_run "$d" DISPLAY="$DISP" SDL_VIDEODRIVER=x11 SPINDROPPER_NOSOUND=1 \
        -- "$BENCH" --testcard --seconds "$RUN_SECONDS"
    fi
    if [[ $(metric "$d" ok) == 1 ]]; then
      echo -e "$name\t$rep\t$(metric "$d" frames)\t$(metric "$d" loop_cpu_pct)\t$(metric "$d" maxrss_mb)\t$(metric "$d" load1)" | tee -a "$TSV"
    else
      echo "WARNING: $name-$rep did not finish cleanly; see $d" >&2
    fi
  done
done

echo
echo "medians over $REPS runs (every run: $TSV)"
med() { awk -F'\t' -v c="$1" -v i="$2" 'NR > 1 && $1 == c {print $i}' "$TSV" | grep -E '^[0-9.]+$' | median; }
{
  echo -e "figure\ttestcard\tfloor\tratio"
  echo -e "loop_cpu_pct\t$(med testcard 4)\t$(med floor 4)\t$(ratio "$(med testcard 4)" "$(med floor 4)")"
  echo -e "maxrss_mb\t$(med testcard 5)\t$(med floor 5)\t$(ratio "$(med testcard 5)" "$(med floor 5)")"
} | column -t -s $'\t'
