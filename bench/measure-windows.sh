#!/usr/bin/env bash
# measure-windows.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]: the CPU of the Windows program under Wine
# beside the Linux program's, in the same run and under the same Xvfb: each started in a run
# folder of its own with the data file, its title left to settle, then measured RUN_SECONDS on
# the title and RUN_SECONDS in play (Enter past the title and the ready screen, then no keys:
# the spiders drop at the first level). The Windows program twice: with its renderer chosen as
# on Windows (Direct3D, which Wine draws through the host's OpenGL: Mesa's llvmpipe on a machine
# without a GPU) and with --renderer software. Reported, % of one core: the game's process, Wine's server (the Windows program's
# system calls go through it) and the X server, which draws what both programs put.
#
# Not a target: Wine's drawing is not Windows'. Env: OUT (/tmp/spindropper-windows-bench), REPS
# (3), RUN_SECONDS (15), SETTLE_SECONDS (16, the title's zoom and Wine's first start).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/harness.sh"
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
WINDOWS=$(cd "${2:-$ROOT/build-windows}" && pwd)
OUT=${OUT:-/tmp/spindropper-windows-bench}
REPS=${REPS:-3}
RUN_SECONDS=${RUN_SECONDS:-15}
SETTLE_SECONDS=${SETTLE_SECONDS:-16}
WINESERVER=/usr/lib/wine/wineserver64
[[ -x $BUILD/spindropper && -f $WINDOWS/spindropper.exe ]] ||
  { echo "build $BUILD/spindropper and $WINDOWS/spindropper.exe first" >&2; exit 1; }

need_cmds Xvfb:xvfb xdotool:xdotool pgrep:procps import:imagemagick
mkdir -p "$OUT"
export WINEPREFIX=$WINDOWS/wine
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb 1280x1024
describe_machine

pct() {  # pct TICKS SECONDS - % of one core
  awk -v t="$1" -v s="$2" -v hz="$CLK_TCK" 'BEGIN {printf "%.1f", 100 * t / hz / s}'
}

# measure NAME PID_OF_GAME: CPU of the game, the Wine server and Xvfb over RUN_SECONDS.
measure() {
  local game=$1 server
  server=$(pgrep -n -x wineserver64 || true)
  local g0 s0 x0 g1 s1 x1
  g0=$(cpu_ticks "$game")
  s0=$(cpu_ticks "$server")
  x0=$(cpu_ticks "$XVFB_PID")
  nap "$RUN_SECONDS"
  g1=$(cpu_ticks "$game")
  s1=$(cpu_ticks "$server")
  x1=$(cpu_ticks "$XVFB_PID")
  echo "$(pct $((g1 - g0)) "$RUN_SECONDS")" \
    "$( [[ -n $server ]] && pct $((${s1:-0} - ${s0:-0})) "$RUN_SECONDS" || echo 0)" \
    "$(pct $((x1 - x0)) "$RUN_SECONDS")"
}

TSV=$OUT/runs.tsv
echo -e "program\trep\tscreen\tgame_pct\twineserver_pct\txvfb_pct" >"$TSV"
for ((rep = 1; rep <= REPS; rep++)); do
  for program in linux windows windows-software; do
    run=$OUT/run-$program-$rep
    rm -rf "$run"
    mkdir -p "$run"
    cp "$BUILD/run/SPINDRP.DAT" "$run/"
    if [[ $program == linux ]]; then
      (cd "$run" && DISPLAY=$DISP SDL_VIDEODRIVER=x11 SPINDROPPER_NOSOUND=1 \
        exec "$BUILD/spindropper" --run-folder "$run") >"$run/out.txt" 2>&1 &
      pid=$!
    else
      "$WINESERVER" -k 2>/dev/null || true
      renderer=auto
      [[ $program == windows-software ]] && renderer=software
      (cd "$run" && DISPLAY=$DISP SPINDROPPER_NOSOUND=1 exec "$WINDOWS/wine-run" \
        "$WINDOWS/spindropper.exe" --run-folder "$run" --renderer "$renderer") \
        >"$run/out.txt" 2>&1 &
      pid=
    fi
    window=$(DISPLAY=$DISP timeout 90 xdotool search --sync --onlyvisible --name '^Spindropper$' |
      head -n 1)
    # Wine's loader starts the program as a process of its own.
    [[ -n $pid ]] || pid=$(pgrep -n -f 'spindropper.exe' || true)
    nap "$SETTLE_SECONDS"
    read -r game server x <<<"$(measure "$pid")"
    echo -e "$program\t$rep\ttitle\t$game\t$server\t$x" | tee -a "$TSV"
    # Past the title and the ready screen: a Return more in play does nothing.
    for ((press = 0; press < 8; press++)); do
      DISPLAY=$DISP xdotool windowfocus --sync "$window" key Return
      nap 2
    done
    read -r game server x <<<"$(measure "$pid")"
    echo -e "$program\t$rep\tplay\t$game\t$server\t$x" | tee -a "$TSV"
    # What was measured, to look at.
    DISPLAY=$DISP import -window "$window" "$run/play.png" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    [[ $program == linux ]] && { wait "$pid" 2>/dev/null || true; }
    "$WINESERVER" -k 2>/dev/null || true
  done
done

echo
echo "medians over $REPS runs, % of one core (every run: $TSV)"
med() {
  awk -F'\t' -v p="$1" -v s="$2" -v i="$3" 'NR > 1 && $1 == p && $3 == s {print $i}' "$TSV" |
    median
}
{
  echo -e "screen\tprogram\tgame\twineserver\tXvfb"
  for screen in title play; do
    for program in linux windows windows-software; do
      echo -e "$screen\t$program\t$(med $program $screen 4)\t$(med $program $screen 5)\t$(med $program $screen 6)"
    done
  done
} | column -t -s $'\t'
