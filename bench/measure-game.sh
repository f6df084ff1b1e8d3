#!/usr/bin/env bash
# measure-game.sh [BUILD_DIR]: the real game, BUILD_DIR/spindropper (SDL host), measured under
# our own Xvfb with the harness of the native floor (/work/shared/bench/native-floor/measure.sh),
# in the floor's conditions: SDL's software renderer presenting by XShm
# (SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0) in a 960x720 window. Then, unless
# FLOOR=0, the native floor itself at the same window size, for the comparison.
#
# One run: the game starts in a fresh run folder with the built data file and
# SPINDROPPER_BENCH_MARKERS=1, so the SDL host writes START.TXT when it shows its first frame and
# RESULT.TXT a fixed time later, then closes. Meanwhile xdotool presses Enter on the title and on
# the ready screen, and in the game moves the cannon and fires now and then. Figures:
#   startup_s     from the launch to the first frame shown (START.TXT); it includes the game's
#                 own 0.5 s pause after the sound card line, before the graphics mode
#   overhead_s    startup_s less the program time of that first frame, as the headless runner
#                 plays it (BUILD/spindropper-headless): what launching, SDL and the window add
#   play_cpu_pct  CPU of the game over PLAY_SECONDS of play (from /proc/PID/stat), % of a core
#   xvfb_cpu_pct  CPU of the X server over the same seconds
#   maxrss_mb     the largest resident memory of the whole run (GNU time)
#   run_cpu_pct   CPU of the whole run over its wall time (title, ready screen and play)
#   in_play       1 when a screenshot of the window at each end of the play sample shows the
#                 play screen's panel colour in its bottom row; runs without it are left out
#
# Env: OUT (/tmp/spindropper-measure), REPS (3), PLAY_SECONDS (20), DISP (:98),
#      AUDIO (dummy: SDL's dummy audio device, so the game mixes its sound as with a card;
#      "none" for SPINDROPPER_NOSOUND=1), FLOOR (1).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
OUT=${OUT:-/tmp/spindropper-measure}
REPS=${REPS:-3}
PLAY_SECONDS=${PLAY_SECONDS:-20}
DISP=${DISP:-:98}
AUDIO=${AUDIO:-dummy}
FLOOR=${FLOOR:-1}
FLOOR_DIR=/work/shared/bench/native-floor

GAME=$BUILD/spindropper
DATA=$BUILD/run/SPINDRP.DAT
[[ -x $GAME && -f $DATA ]] || { echo "build $GAME and $DATA first" >&2; exit 1; }

# shellcheck source=/dev/null
source "$FLOOR_DIR/measure.sh"
need_cmds Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool /usr/bin/time:time pgrep:procps \
  import:imagemagick
mkdir -p "$OUT"

# The seconds after the first frame at which the player acts: the title shows its prompt after
# some 14 s, the ready screen waits from some 7 s after the title's Enter.
TITLE_ENTER_S=17
READY_ENTER_S=27
SAMPLE_START_S=30
BENCH_SECONDS=$((SAMPLE_START_S + PLAY_SECONDS + 5))

# The panel's colour, palette entry 18 of the data file (6-bit components at byte 41 + 3 * 18),
# as the SDL host shows it: v << 2 | v >> 4.
read -r -a panel6 <<<"$(od -An -tu1 -j $((41 + 3 * 18)) -N3 "$DATA")"
panel_rgb=""
for v in "${panel6[@]}"; do panel_rgb+="$(((v << 2) | (v >> 4))),"; done
panel_rgb=${panel_rgb%,}

# The bottom row of the picture (row 199 of 200, right of the panel text) at window pixel
# (952, 718) of the 960x720 window; prints 1 when it has the panel's colour.
shows_play() {  # shows_play WINDOW PNG
  DISPLAY=$DISP timeout 10 import -window "$1" "$2" 2>/dev/null || { echo 0; return; }
  local pixel
  pixel=$(convert "$2" -format '%[fx:int(255*p{952,718}.r)],%[fx:int(255*p{952,718}.g)],%[fx:int(255*p{952,718}.b)]' info: 2>/dev/null || true)
  [[ $pixel == "$panel_rgb" ]] && echo 1 || echo 0
}

game_pid() {  # the spindropper whose working directory is the run folder
  local p
  for p in $(pgrep -x spindropper 2>/dev/null || true); do
    [[ $(readlink "/proc/$p/cwd" 2>/dev/null) == "$1" ]] && { echo "$p"; return; }
  done
}

at_s() {  # at_s T0 SECONDS: sleeps until T0 + SECONDS (wall clock, from $EPOCHREALTIME)
  local wait
  wait=$(awk -v a="$1" -v s="$2" -v n="$EPOCHREALTIME" 'BEGIN {w = a + s - n; printf "%.3f", (w > 0) ? w : 0}')
  nap "$wait"
}

# The player, in the background: keys by xdotool, CPU samples and screenshots around the play.
play() {  # play DIR LAUNCH_TIME
  local dir=$1 pid window t0 p0 x0 r0 p1 x1 r1 ok0 ok1
  wait_file "$dir/START.TXT" "$$" || return 0
  t0=$(stat -c %.9Y "$dir/START.TXT")
  pid=$(game_pid "$dir")
  window=$(DISPLAY=$DISP timeout 20 xdotool search --sync --name '^Spindropper$' | head -n 1)
  DISPLAY=$DISP xdotool windowfocus --sync "$window" mousemove --window "$window" 20 20 >/dev/null 2>&1 || true
  at_s "$t0" $TITLE_ENTER_S
  DISPLAY=$DISP xdotool key Return
  at_s "$t0" $READY_ENTER_S
  DISPLAY=$DISP xdotool key Return
  at_s "$t0" $SAMPLE_START_S
  ok0=$(shows_play "$window" "$dir/play-start.png")
  p0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$XVFB_PID"); r0=$EPOCHREALTIME
  local i
  for ((i = 1; i + 3 <= PLAY_SECONDS; i += 4)); do
    DISPLAY=$DISP xdotool key Right space
    at_s "$r0" $((i + 1))
    DISPLAY=$DISP xdotool key Left space
    at_s "$r0" $((i + 3))
  done
  at_s "$r0" "$PLAY_SECONDS"
  p1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$XVFB_PID"); r1=$EPOCHREALTIME
  ok1=$(shows_play "$window" "$dir/play-end.png")
  {
    echo "startup_s=$(awk -v a="$2" -v b="$t0" 'BEGIN {printf "%.3f", b - a}')"
    echo "overhead_s=$(awk -v a="$2" -v b="$t0" -v f="$first_frame_s" 'BEGIN {if (f == "NA") print "NA"; else printf "%.3f", b - a - f}')"
    echo "play_cpu_pct=$([[ -n $p0 && -n $p1 ]] && pct_of_ticks $((p1 - p0)) "$r0" "$r1" || echo NA)"
    echo "play_xvfb_cpu_pct=$([[ -n $x0 && -n $x1 ]] && pct_of_ticks $((x1 - x0)) "$r0" "$r1" || echo NA)"
    echo "play_s=$(awk -v a="$r0" -v b="$r1" 'BEGIN {printf "%.3f", b - a}')"
    echo "in_play=$((ok0 && ok1))"
  } >"$dir/play.metrics"
}

# The program time of the first frame: its retrace under the virtual host, where no time passes
# outside the game's own waits.
first_frame_s=NA
if [[ -x $BUILD/spindropper-headless ]]; then
  script=$OUT/first-frame.script
  { [[ $AUDIO == none ]] && echo "audio off"; for ((r = 0; r <= 200; r++)); do echo "hash $r"; done
    echo "stop 201"; } >"$script"
  first=$("$BUILD/spindropper-headless" --quiet "$script" 2>/dev/null | awk '$3 != "none" {print $2; exit}' || true)
  [[ -n $first ]] && first_frame_s=$(awk -v r="$first" 'BEGIN {printf "%.3f", r * 800 * 449 / 25175000}')
fi

trap stop_xvfb EXIT
start_xvfb "$DISP"
describe_machine | tee "$OUT/machine.txt"
echo "# SDL $(sdl2-config --version 2>/dev/null || echo ?), game $(git -C "$HERE/.." rev-parse --short HEAD 2>/dev/null || echo ?), audio $AUDIO, first frame at ${first_frame_s} s of program time" | tee -a "$OUT/machine.txt"

TSV=$OUT/runs.tsv
cols=(startup_s overhead_s play_cpu_pct play_xvfb_cpu_pct play_s maxrss_mb run_cpu_pct wall_s user_s sys_s load1)
(IFS=$'\t'; echo "config	rep	${cols[*]}") >"$TSV"
audio_env=(SDL_AUDIODRIVER=dummy)
[[ $AUDIO == none ]] && audio_env=(SPINDROPPER_NOSOUND=1)

for ((rep = 1; rep <= REPS; rep++)); do
  d=$OUT/runs/game-$rep
  rm -rf "$d"
  mkdir -p "$d"
  cp "$DATA" "$d/SPINDRP.DAT"
  launch=$EPOCHREALTIME
  play "$d" "$launch" &
  player=$!
  measure_run "$d" DISPLAY="$DISP" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
    SDL_FRAMEBUFFER_ACCELERATION=0 SPINDROPPER_SCALE=3 SPINDROPPER_BENCH_MARKERS=1 \
    SPINDROPPER_BENCH_SECONDS=$BENCH_SECONDS "${audio_env[@]}" -- "$GAME"
  wait "$player" || true
  cat "$d/play.metrics" >>"$d/metrics" 2>/dev/null || true
  row=(game "$rep")
  for c in "${cols[@]}"; do row+=("$(metric "$d" "$c")"); done
  if [[ $(metric "$d" in_play) == 1 ]]; then
    (IFS=$'\t'; echo "${row[*]}") | tee -a "$TSV"
  else
    echo "WARNING: game-$rep was not in play at both samples (see $d/play-*.png); left out" >&2
  fi
done
stop_xvfb

echo
echo "medians over the runs in $TSV"
median_table "$TSV" startup_s overhead_s play_cpu_pct play_xvfb_cpu_pct maxrss_mb run_cpu_pct | column -t -s $'\t' | tee "$OUT/medians.txt"

if [[ $FLOOR == 1 ]]; then
  echo
  echo "== the native floor at 960x720 (xshm)"
  OUT=$OUT/floor FLOOR_W=960 FLOOR_H=720 CONFIGS=xshm REPS=$REPS DISP=$DISP bash "$FLOOR_DIR/run.sh" | tee "$OUT/floor.txt"
fi
