# bench/harness.sh - sourced by the measuring scripts beside it. Runs a program under our own
# Xvfb and reads its CPU time from /proc at the moments it marks, the way the native floor's own
# harness does, so that the game and the floor are measured alike:
#   START.TXT and RESULT.TXT   written by the program (the floor, or spindropper-bench) in its
#                              working directory around its measured frames
#   loop_cpu_pct               CPU of the program between the two, % of one core
#   xvfb_cpu_pct               CPU of our X server over the same time (the work of showing it)
#   maxrss_mb                  the largest resident memory of the whole run (GNU time)
# Waiting uses bash builtins (read -t, $EPOCHREALTIME): the harness forks nothing while it waits.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CLK_TCK=$(getconf CLK_TCK)
XVFB_PID=
DISP=

# The native floor (the same frame work in a minimal SDL2 program) lives beside the project, or
# where SPINDROPPER_NATIVE_FLOOR says; without it the scripts measure the game alone.
FLOOR_DIR=${SPINDROPPER_NATIVE_FLOOR:-$ROOT/../shared/bench/native-floor}
have_floor() { [[ -f $FLOOR_DIR/frameloop.cpp ]]; }
floor_missing_note() {
  echo "note: no native floor at $FLOOR_DIR (set SPINDROPPER_NATIVE_FLOOR to its folder):" \
    "the floor is not measured, and no ratios are given" >&2
}

need_cmds() {  # need_cmds "cmd:debian-package ..." - installs what is missing (as root)
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
  done
  ((${#missing[@]})) && "$ROOT/tools/install-packages.sh" "${missing[@]}" >&2
  return 0
}

exec {NAP_FD}<> <(:)
nap() { read -r -t "$1" -u "$NAP_FD" _ || true; }

start_xvfb() {  # start_xvfb WIDTHxHEIGHT - our own server on a display it picks; sets DISP
  local fifo=$OUT/xvfb.display line=
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$fifo" \
    >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  read -r -t 20 line <"$fifo" || { echo "Xvfb did not start (see $OUT/xvfb.log)" >&2; return 1; }
  rm -f "$fifo"
  DISP=:$line
}

stop_xvfb() {
  [[ -n $XVFB_PID ]] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

cpu_ticks() {  # utime+stime of a process (all threads) in clock ticks; nothing if it is gone
  local line rest f
  [[ -n $1 ]] && read -r line 2>/dev/null <"/proc/$1/stat" || return 0
  rest=${line##*) }
  read -r -a f <<<"$rest"
  echo $((f[11] + f[12]))
}

pct_of_ticks() {  # pct_of_ticks TICKS T0 T1 - % of one core over [T0, T1]
  awk -v d="$1" -v h="$CLK_TCK" -v a="$2" -v b="$3" \
    'BEGIN {printf "%.2f", (b > a) ? (100 * d / h / (b - a)) : 0}'
}

wait_file() {  # wait_file FILE PID - until FILE exists; fails when PID ends first
  while [[ ! -e $1 ]]; do
    kill -0 "$2" 2>/dev/null || return 1
    nap 0.005
  done
}

child_of() {  # child_of PID - the newest child of PID (the program under GNU time)
  local i p
  for ((i = 0; i < 1000; i++)); do
    p=$(pgrep -P "$1" -n 2>/dev/null || true)
    [[ -n $p ]] && { echo "$p"; return; }
    nap 0.002
  done
}

# measure_run DIR ENV... -- CMD ARGS...: runs CMD in DIR under GNU time, with the loop's CPU from
# START.TXT to RESULT.TXT; writes DIR/metrics (key=value lines).
measure_run() {
  local dir=$1 envs=()
  shift
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  (cd "$dir" && exec env "${envs[@]}" /usr/bin/time -v -o time.txt "$@" >prog.log 2>&1) &
  local tpid=$! ppid p0= p1= r0=0 r1=0 ok=1
  ppid=$(child_of "$tpid")
  echo "$ppid" >"$dir/pid"
  local x0= x1=
  if wait_file "$dir/START.TXT" "$tpid"; then
    p0=$(cpu_ticks "$ppid"); x0=$(cpu_ticks "$XVFB_PID"); r0=$EPOCHREALTIME
    if wait_file "$dir/RESULT.TXT" "$tpid"; then
      p1=$(cpu_ticks "$ppid"); x1=$(cpu_ticks "$XVFB_PID"); r1=$EPOCHREALTIME
    else ok=0; fi
  else ok=0; fi
  wait "$tpid" || ok=0
  local loop=NA
  [[ -n $p0 && -n $p1 ]] && loop=$(pct_of_ticks $((p1 - p0)) "$r0" "$r1") || ok=0
  local xvfb=NA
  [[ -n $x0 && -n $x1 ]] && xvfb=$(pct_of_ticks $((x1 - x0)) "$r0" "$r1")
  {
    echo "ok=$ok"
    echo "loop_cpu_pct=$loop"
    echo "xvfb_cpu_pct=$xvfb"
    echo "maxrss_mb=$(awk -F': ' '/Maximum resident/ {printf "%.1f", $2 / 1024}' "$dir/time.txt")"
    echo "frames=$(sed -n 's/.*\<frames=\([0-9]*\).*/\1/p' "$dir/RESULT.TXT" 2>/dev/null)"
    echo "load1=$(cut -d' ' -f1 /proc/loadavg)"
  } >"$dir/metrics"
}

metric() { awk -F= -v k="$2" '$1 == k {print $2}' "$1/metrics"; }

# rss_by_mapping PID: the resident kB of each thing a process maps (a library, the program, its
# [heap], the [anonymous] rest, the window's shared memory /SYSV...), largest first.
rss_by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6) ? $6 : "[anonymous]"}
       /^Rss:/ {rss[name] += $2}
       END {for (n in rss) if (rss[n] > 0) print rss[n], n}' "/proc/$1/smaps" 2>/dev/null | sort -rn
}

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "NA"; else if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3g\n", (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "NA" || b == "NA" || b == 0) print "NA"; else printf "%.2f", a / b}'; }

describe_machine() {
  echo "# $(date -u +%FT%TZ), $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)," \
    "kernel $(uname -r), load1 $(cut -d' ' -f1 /proc/loadavg), SDL $(sdl2-config --version 2>/dev/null)," \
    "commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null)"
}

# The floor's program, built from its source into OUT.
build_floor() {
  # shellcheck disable=SC2046
  g++ -O2 -std=c++17 -o "$OUT/frameloop" "$FLOOR_DIR/frameloop.cpp" $(sdl2-config --cflags --libs)
}
