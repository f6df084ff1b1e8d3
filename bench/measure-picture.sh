#!/usr/bin/env bash
# measure-picture.sh [BUILD_DIR]: the game's picture, keys and sound measured in one run beside
# the native floor, under our own Xvfb (no GPU), at the floor's best configuration (SDL's
# software renderer presenting by XShm: SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
# in a 960x720 window. The game runs with no settings at all, as a player starts it.
#
# Each repetition:
#   floor     the floor's frame loop, 20 s at 70 frames a second: its CPU %, our X server's CPU %
#             over the same time, and its largest resident memory
#   game      BUILD/spindropper, the program players start, with no settings: nothing in its
#             environment but DISPLAY and PATH, a home of its own with no settings file, the data
#             file in its run folder. Played by xdotool from the moment its window shows: Enter on
#             the title; the ready screen waiting for Enter (a still screen) sampled for 10 s;
#             Enter; 20 s of play (moving and firing) sampled, the X server beside it; Esc, and
#             the quit question (a still screen) sampled for 8 s; then S. Screenshots at the ends
#             of the play sample must show the play screen's panel, and the game must end with
#             the quit's exit code 1, or the run is left out.
#   latency   spindropper-bench --latency: key presses pushed into SDL's queue at random moments
#             during play, each timed to the present of the first frame that shows the cannon's
#             first step; then shots, each sample's start timed to the audio callback that begins
#             it (SDL's dummy audio device). Once for each SPINDROPPER_PRESENT (auto, immediate,
#             vsync).
# Then the medians, the game's figures as ratios to the floor's, and the game's and the floor's
# resident memory mapping by mapping (/proc/PID/smaps), to say where the difference lies.
#
# Env: OUT (/tmp/spindropper-picture), REPS (3), PRESSES (100), SPINDROPPER_NATIVE_FLOOR,
#      FLOOR (1; 0 leaves the floor out), LATENCY (1; 0 leaves the latency runs out).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/harness.sh"
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${OUT:-/tmp/spindropper-picture}
REPS=${REPS:-3}
PRESSES=${PRESSES:-100}
BENCH=$BUILD/spindropper-bench
GAME=$BUILD/spindropper
DATA=$BUILD/run/SPINDRP.DAT
[[ -x $BENCH && -x $GAME && -f $DATA ]] || { echo "build $GAME, $BENCH and $DATA first" >&2; exit 1; }

need_cmds Xvfb:xvfb xdotool:xdotool /usr/bin/time:time pgrep:procps import:imagemagick \
  sdl2-config:libsdl2-dev g++:g++
mkdir -p "$OUT"
FLOOR=${FLOOR:-1}
LATENCY=${LATENCY:-1}
((FLOOR == 0)) || have_floor || { floor_missing_note; FLOOR=0; }
((FLOOR)) && build_floor
trap stop_xvfb EXIT
start_xvfb 1024x768
describe_machine | tee "$OUT/machine.txt"

# The panel's colour (palette entry 18 of the data file) as the window shows it.
read -r -a panel6 <<<"$(od -An -tu1 -j $((41 + 3 * 18)) -N3 "$DATA")"
panel_rgb=""
for v in "${panel6[@]}"; do panel_rgb+="$(((v << 2) | (v >> 4))),"; done
panel_rgb=${panel_rgb%,}
shows_play() {  # shows_play WINDOW PNG: 1 when the picture's bottom row has the panel's colour
  DISPLAY=$DISP timeout 10 import -window "$1" "$2" 2>/dev/null || { echo 0; return; }
  local pixel
  pixel=$(convert "$2" -format '%[fx:int(255*p{952,718}.r)],%[fx:int(255*p{952,718}.g)],%[fx:int(255*p{952,718}.b)]' info: 2>/dev/null || true)
  [[ $pixel == "$panel_rgb" ]] && echo 1 || echo 0
}
at_s() {  # at_s T0 S: until T0 + S seconds
  nap "$(awk -v a="$1" -v s="$2" -v n="$EPOCHREALTIME" 'BEGIN {w = a + s - n; printf "%.3f", (w > 0) ? w : 0}')"
}
sample() {  # sample PID FROM_S TO_S T0 NAME: CPU % of PID over [T0 + FROM, T0 + TO]
  local p0 p1 r0 r1
  at_s "$4" "$2"; p0=$(cpu_ticks "$1"); r0=$EPOCHREALTIME
  at_s "$4" "$3"; p1=$(cpu_ticks "$1"); r1=$EPOCHREALTIME
  echo "$5=$([[ -n $p0 && -n $p1 ]] && pct_of_ticks $((p1 - p0)) "$r0" "$r1" || echo NA)"
}

player() {  # player DIR: keys and samples while the game runs
  local dir=$1 pid window t0 ok0 ok1 i
  wait_file "$dir/START.TXT" "$$" || return 0
  t0=$(stat -c %.9Y "$dir/START.TXT")
  pid=$(cat "$dir/pid")
  window=$(DISPLAY=$DISP timeout 20 xdotool search --sync --name '^Spindropper$' | head -n 1)
  DISPLAY=$DISP xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
  at_s "$t0" 17; DISPLAY=$DISP xdotool key Return
  sample "$pid" 27 37 "$t0" idle_ready_cpu_pct >"$dir/player.metrics"
  rss_by_mapping "$pid" >"$dir/rss-by-mapping.txt"
  at_s "$t0" 38; DISPLAY=$DISP xdotool key Return
  at_s "$t0" 41; ok0=$(shows_play "$window" "$dir/play-start.png")
  sample "$pid" 41 61 "$t0" play_cpu_pct >>"$dir/player.metrics" &
  local sampler=$!
  sample "$XVFB_PID" 41 61 "$t0" xvfb_play_cpu_pct >"$dir/xvfb.metrics" &
  local xvfb_sampler=$!
  for ((i = 0; i < 5; i++)); do
    at_s "$t0" $((42 + 4 * i)); DISPLAY=$DISP xdotool key Right space
    at_s "$t0" $((44 + 4 * i)); DISPLAY=$DISP xdotool key Left space
  done
  wait "$sampler" "$xvfb_sampler"
  cat "$dir/xvfb.metrics" >>"$dir/player.metrics"
  ok1=$(shows_play "$window" "$dir/play-end.png")
  at_s "$t0" 62; DISPLAY=$DISP xdotool key Escape
  sample "$pid" 63 71 "$t0" idle_quit_cpu_pct >>"$dir/player.metrics"
  echo "in_play=$((ok0 && ok1))" >>"$dir/player.metrics"
  at_s "$t0" 72; DISPLAY=$DISP xdotool key S
}

# run_shipped DIR: the game as a player starts it, under GNU time; START.TXT (for the player) when
# its window shows. Writes DIR/metrics: ok (the quit's exit code 1), maxrss_mb.
run_shipped() {
  local dir=$1 status=0
  mkdir -p "$dir/home/.config" "$dir/home/.local/share"
  (cd "$dir" && exec env -i DISPLAY="$DISP" PATH="$PATH" HOME="$dir/home" \
    /usr/bin/time -v -o time.txt "$GAME" >prog.log 2>&1) &
  local tpid=$!
  child_of "$tpid" >"$dir/pid"
  DISPLAY=$DISP timeout 30 xdotool search --sync --pid "$(cat "$dir/pid")" --name '^Spindropper$' \
    >/dev/null 2>&1 && touch "$dir/START.TXT"
  wait "$tpid" || status=$?
  {
    echo "ok=$((status == 1))"
    echo "maxrss_mb=$(awk -F': ' '/Maximum resident/ {printf "%.1f", $2 / 1024}' "$dir/time.txt")"
    echo "load1=$(cut -d' ' -f1 /proc/loadavg)"
  } >"$dir/metrics"
}

RUNS=$OUT/runs.tsv
echo -e "what\trep\tfigure\tvalue" >"$RUNS"
row() { echo -e "$1\t$2\t$3\t$4" | tee -a "$RUNS"; }

for ((rep = 1; rep <= REPS; rep++)); do
  if ((FLOOR)); then
    d=$OUT/runs/floor-$rep; rm -rf "$d"; mkdir -p "$d"
    (wait_file "$d/START.TXT" "$$" && nap 10 && rss_by_mapping "$(cat "$d/pid")" \
      >"$d/rss-by-mapping.txt") &
    mapper=$!
    measure_run "$d" DISPLAY="$DISP" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
      FLOOR_W=960 FLOOR_H=720 -- "$OUT/frameloop" 1400
    wait "$mapper" || true
    if [[ $(metric "$d" ok) == 1 ]]; then
      row floor "$rep" play_cpu_pct "$(metric "$d" loop_cpu_pct)"
      row floor "$rep" xvfb_play_cpu_pct "$(metric "$d" xvfb_cpu_pct)"
      row floor "$rep" maxrss_mb "$(metric "$d" maxrss_mb)"
    else
      echo "WARNING: floor-$rep did not finish cleanly; see $d" >&2
    fi
  fi

  d=$OUT/runs/game-$rep; rm -rf "$d"; mkdir -p "$d"
  cp "$DATA" "$d/"
  DISPLAY=$DISP xdotool keyup Return Escape Right Left space >/dev/null 2>&1 || true
  player "$d" &
  player_pid=$!
  run_shipped "$d"
  wait "$player_pid" || true
  cat "$d/player.metrics" >>"$d/metrics" 2>/dev/null || true
  if [[ $(metric "$d" ok) == 1 && $(metric "$d" in_play) == 1 ]]; then
    for f in play_cpu_pct xvfb_play_cpu_pct idle_ready_cpu_pct idle_quit_cpu_pct maxrss_mb; do
      row game "$rep" "$f" "$(metric "$d" "$f")"
    done
  else
    echo "WARNING: game-$rep not measured (not in play at both screenshots, or not ended cleanly); see $d" >&2
  fi

  ((LATENCY)) || continue
  for mode in auto immediate vsync; do
    d=$OUT/runs/latency-$mode-$rep; rm -rf "$d"; mkdir -p "$d"
    cp "$DATA" "$d/"
    (cd "$d" && DISPLAY=$DISP SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SPINDROPPER_PRESENT=$mode \
      timeout 600 "$BENCH" --latency "$PRESSES" --shots 20 >prog.out 2>prog.log) || true
    get() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" "$d/prog.log"; }
    row "latency-$mode" "$rep" key_count "$(get key_ms_count)"
    row "latency-$mode" "$rep" key_median_ms "$(get key_ms_median)"
    row "latency-$mode" "$rep" key_p99_ms "$(get key_ms_p99)"
    row "latency-$mode" "$rep" sample_median_ms "$(get sample_ms_median)"
    row "latency-$mode" "$rep" sample_max_ms "$(get sample_ms_max)"
    row "latency-$mode" "$rep" timing "$(sed -n 's/.*timing=\([a-z]*\).*/\1/p' "$d/prog.log")"
  done
done

echo
echo "medians over $REPS repetitions (every run: $RUNS)"
med() { awk -F'\t' -v w="$1" -v f="$2" '$1 == w && $3 == f {print $4}' "$RUNS" | grep -E '^[0-9.]+$' | median; }
{
  printf 'figure\tgame\tfloor\tratio\n'
  for f in play_cpu_pct xvfb_play_cpu_pct maxrss_mb; do
    printf '%s\t%s\t%s\t%s\n' "$f" "$(med game $f)" "$(med floor $f)" "$(ratio "$(med game $f)" "$(med floor $f)")"
  done
  # The program and its X server together, each run's sum.
  both() { awk -F'\t' -v w="$1" '$1 == w && ($3 == "play_cpu_pct" || $3 == "xvfb_play_cpu_pct") {s[$2] += $4; n[$2]++} END {for (r in s) if (n[r] == 2) print s[r]}' "$RUNS" | median; }
  printf '%s\t%s\t%s\t%s\n' play_with_xvfb_cpu_pct "$(both game)" "$(both floor)" "$(ratio "$(both game)" "$(both floor)")"
  for f in idle_ready_cpu_pct idle_quit_cpu_pct; do
    printf '%s\t%s\t%s\t%s\n' "$f" "$(med game $f)" "$(med floor play_cpu_pct)" "$(ratio "$(med game $f)" "$(med floor play_cpu_pct)")"
  done
  for mode in auto immediate vsync; do
    for f in key_median_ms key_p99_ms sample_median_ms sample_max_ms; do
      printf '%s\t%s\t\t\n' "latency-$mode $f" "$(med "latency-$mode" $f)"
    done
  done
} | column -t -s $'\t' | tee "$OUT/medians.txt"

# Where the resident memory of the game and of the floor lies (the first repetition of each that
# was sampled: the game on its ready screen, the floor 10 s into its loop), and the difference.
game_map=$(ls "$OUT"/runs/game-*/rss-by-mapping.txt 2>/dev/null | head -n 1)
floor_map=$(ls "$OUT"/runs/floor-*/rss-by-mapping.txt 2>/dev/null | head -n 1)
if [[ -s $game_map && -s $floor_map ]]; then
  echo
  echo "resident kB by mapping: game, floor, game - floor ($OUT/resident-by-mapping.txt)"
  awk 'FNR == NR {floor[$2] = $1; next} {game[$2] = $1}
       END {for (n in game) seen[n]; for (n in floor) seen[n]
            for (n in seen) printf "%d\t%d\t%d\t%s\n", game[n], floor[n], game[n] - floor[n], n}' \
    "$floor_map" "$game_map" | sort -t$'\t' -k3,3nr | tee "$OUT/resident-by-mapping.txt" | head -n 25
fi
