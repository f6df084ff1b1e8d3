#!/usr/bin/env bash
# measure-window.sh - CPU and memory of the test card (or the game) showing its window at 70
# frames a second for 20 s under Xvfb, beside the native floor program measured the same way:
# the same harness (the floor's measure.sh, sourced), the same renderer (SDL's software renderer
# with a plain XShm put) and the same 960x720 window.
#
#   bash bench/measure-window.sh                         # 3 runs each, build/ at the top
#   BUILD=build-machine REPS=1 bash bench/measure-window.sh
#   PROGRAM=build/spindropper RUN_FOLDER=build/run bash bench/measure-window.sh   # the game
#
# Env: BUILD (build), PROGRAM (BUILD/spindropper-testcard), RUN_FOLDER (files copied into each
#      run's folder, e.g. the game's data file), REPS (3), RUN_SECONDS (20), DISP (:96),
#      OUT (/tmp/spindropper-window), FLOOR (/work/shared/bench/native-floor).
#
# The program under test finds its markers through the SDL host: SPINDROPPER_BENCH_MARKERS=1
# writes START.TXT at the first frame and RESULT.TXT after RUN_SECONDS of frames, then ends it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "$ROOT" && realpath "${BUILD:-build}")
PROGRAM=$(cd "$ROOT" && realpath "${PROGRAM:-$BUILD/spindropper-testcard}")
RUN_FOLDER=${RUN_FOLDER:+$(cd "$ROOT" && realpath "$RUN_FOLDER")}
FLOOR=${FLOOR:-/work/shared/bench/native-floor}
OUT=${OUT:-/tmp/spindropper-window}
REPS=${REPS:-3}
RUN_SECONDS=${RUN_SECONDS:-20}
DISP=${DISP:-:96}
RENDER=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)

source "$FLOOR/measure.sh"
need_cmds g++:g++ sdl2-config:libsdl2-dev Xvfb:xvfb xdpyinfo:x11-utils /usr/bin/time:time pgrep:procps
[[ -x $PROGRAM ]] || { echo "no program at $PROGRAM; build it first" >&2; exit 1; }

mkdir -p "$OUT"
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -o "$OUT/frameloop" "$FLOOR/frameloop.cpp" $(sdl2-config --cflags --libs)
trap stop_xvfb EXIT
start_xvfb "$DISP"

describe_machine
echo "# SDL $(sdl2-config --version), program $PROGRAM, ${RUN_SECONDS} s a run, window 960x720"
TSV=$OUT/runs.tsv
cols=(frames loop_s loop_fps loop_cpu_pct xvfb_cpu_pct user_s sys_s wall_s run_cpu_pct maxrss_mb load1)
(IFS=$'\t'; echo "config	rep	${cols[*]}") >"$TSV"

for ((rep = 1; rep <= REPS; rep++)); do
    for name in floor spindropper; do
        d=$OUT/runs/$name-$rep
        rm -rf "$d"
        mkdir -p "$d"
        if [[ $name == floor ]]; then
            measure_run "$d" DISPLAY="$DISP" "${RENDER[@]}" FLOOR_W=960 FLOOR_H=720 \
                -- "$OUT/frameloop" $((70 * RUN_SECONDS))
        else
            [[ -n $RUN_FOLDER ]] && cp -r "$RUN_FOLDER"/. "$d"/
            measure_run "$d" DISPLAY="$DISP" SDL_VIDEODRIVER=x11 "${RENDER[@]}" \
                SPINDROPPER_NOSOUND=1 SPINDROPPER_BENCH_MARKERS=1 SPINDROPPER_BENCH_SECONDS="$RUN_SECONDS" \
                -- "$PROGRAM"
        fi
        frames=$(sed -n 's/.*\<frames=\([0-9]*\).*/\1/p' "$d/RESULT.TXT" 2>/dev/null || true)
        loop_s=$(metric "$d" loop_s)
        loop_fps=$(awk -v f="${frames:-0}" -v s="$loop_s" 'BEGIN {printf "%.2f", (s > 0) ? (f / s) : 0}')
        row=("$name" "$rep" "${frames:-0}" "$loop_s" "$loop_fps")
        for c in loop_cpu_pct xvfb_cpu_pct user_s sys_s wall_s run_cpu_pct maxrss_mb load1; do
            row+=("$(metric "$d" "$c")")
        done
        if [[ $(metric "$d" ok) == 1 ]]; then
            (IFS=$'\t'; echo "${row[*]}") | tee -a "$TSV"
        else
            echo "WARNING: $name-$rep did not finish cleanly, left out of $TSV; see $d" >&2
        fi
    done
done

echo
echo "medians over $REPS runs (all runs: $TSV)"
median_table "$TSV" loop_fps loop_cpu_pct run_cpu_pct xvfb_cpu_pct maxrss_mb wall_s load1 | column -t -s $'\t'
