#!/usr/bin/env bash
# bench/measure-world.sh [BUILD]: the world table's figures (docs/server.md), on loopback.
#
#   1. Table reads (GET /api/v1/table, the best 100 of a table of RUNS verified runs): under wrk,
#      DURATION seconds at CONNECTIONS connections, each sending its next request when the last
#      is answered (requests a second, the latency's median and 99th percentile); and at a steady
#      RATE a second from LOAD_CONNECTIONS connections (spindropper-world-load, each latency
#      counted from the moment the request was due: the rate reached, the median, the 99th and
#      99.9th percentiles), for
#        sqlite-1            one instance on SQLite, wrk straight at it
#        postgresql-1        one instance on PostgreSQL, wrk straight at it
#        postgresql-1-nginx  one instance on PostgreSQL behind nginx
#        postgresql-3-nginx  three instances on one PostgreSQL behind nginx
#      Each instance is held to INSTANCE_CORES cores of its own (taskset), as if each had a
#      machine of its own, with the database, nginx and wrk on cores of their own beside them, so
#      that three instances can show what three machines would.
#   2. Verification: bench/verification_benchmark, recorded runs of one and ten minutes played
#      again in this process and in the verifier's child process.
#
# Needs a build with the server (make server) and its benchmarks; installs wrk, nginx and
# postgresql when missing (as root). Everything it starts it stops, and its files are under OUT
# (default: a fresh temporary folder). Nothing is sent anywhere but 127.0.0.1.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${OUT:-$(mktemp -d /tmp/spindropper-world-bench-XXXXXX)}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-64}
WRK_THREADS=${WRK_THREADS:-3}
NGINX_WORKERS=${NGINX_WORKERS:-3}
RUNS=${RUNS:-500}
RATE=${RATE:-5000}
LOAD_CONNECTIONS=${LOAD_CONNECTIONS:-32}
INSTANCE_CORES=${INSTANCE_CORES:-2}
SKIP_VERIFICATION=${SKIP_VERIFICATION:-}
mkdir -p "$OUT"
chmod 755 "$OUT"

"$ROOT/tools/install-packages.sh" wrk nginx postgresql

SERVER=$BUILD/spindropper-server
FILL=$BUILD/bench/spindropper-world-fill
LOAD=$BUILD/bench/spindropper-world-load
for program in "$SERVER" "$FILL" "$LOAD"; do
  [[ -x $program ]] || { echo "no $program: make server first" >&2; exit 1; }
done

cores=$(nproc)
need=$((3 * INSTANCE_CORES + 3 + NGINX_WORKERS + WRK_THREADS))
if ((cores < need)); then
  echo "note: $cores cores, fewer than the $need that keep every part on cores of its own;" \
    "the instances share cores and three cannot show what three machines would" >&2
fi
# The cores of each part: the instances first, then the database, nginx and wrk.
core_list() {  # core_list FIRST COUNT
  local first=$(($1 % cores)) last=$((($1 + $2 - 1) % cores))
  ((last >= first)) && echo "$first-$last" || echo "0-$((cores - 1))"
}
instance_cores() { core_list $(($1 * INSTANCE_CORES)) "$INSTANCE_CORES"; }
DB_CORES=$(core_list $((3 * INSTANCE_CORES)) 3)
NGINX_CORES=$(core_list $((3 * INSTANCE_CORES + 3)) "$NGINX_WORKERS")
WRK_CORES=$(core_list $((3 * INSTANCE_CORES + 3 + NGINX_WORKERS)) "$WRK_THREADS")

PIDS=()
PG_DIR=
cleanup() {
  stop_started
  [[ -n $PG_DIR ]] && "$ROOT/tests/server/postgres.sh" stop "$PG_DIR" 2>/dev/null || true
}
trap cleanup EXIT

# A port nothing listens on, chosen now.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    grep -qi ":$(printf '%04X' "$port") [0-9A-F:]* 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null ||
      { echo "$port"; return; }
  done
}

# start_server NAME CORES OPTIONS...: an instance in the background; sets PORT.
start_server() {
  local name=$1 cpus=$2 log
  shift 2
  log=$OUT/$name.log
  taskset -c "$cpus" "$SERVER" --listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 "$@" >"$log" 2>&1 &
  PIDS+=($!)
  PORT=
  for _ in $(seq 1 300); do
    PORT=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
    [[ -n $PORT ]] && return 0
    sleep 0.05
  done
  echo "the server $name did not start:" >&2
  cat "$log" >&2
  exit 1
}

# Stops the instances and the nginx started so far.
stop_started() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  PIDS=()
}

RESULTS=$OUT/results.txt
printf '%-20s %12s %10s %10s %10s\n' "reads" "requests/s" "p50 ms" "p99 ms" "errors" >"$RESULTS"

# wrk_at NAME PORT: the read benchmark at the address, a line of results.
to_ms() {  # "1.23ms" "456.00us" "1.20s" -> milliseconds
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n;
                         else if (v ~ /s$/) n *= 1000; printf "%.2f", n }'
}
wrk_at() {
  local name=$1 port=$2 report=$OUT/wrk-$1.txt
  # A short warm-up, then the run that counts.
  taskset -c "$WRK_CORES" wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d2s \
    "http://127.0.0.1:$port/api/v1/table" >/dev/null
  taskset -c "$WRK_CORES" wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency \
    "http://127.0.0.1:$port/api/v1/table" >"$report"
  local rps p50 p99 errors
  rps=$(awk '/^Requests\/sec:/ { print $2 }' "$report")
  p50=$(to_ms "$(awk '$1 == "50%" { print $2 }' "$report")")
  p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$report")")
  errors=$(awk '/Non-2xx|Socket errors/ { sub(/^ */, ""); printf "%s; ", $0 }' "$report")
  printf '%-20s %12s %10s %10s %10s\n' "$name" "$rps" "$p50" "$p99" "${errors:-none}" |
    tee -a "$RESULTS"
}

# steady_at NAME PORT [RATE]: reads at a steady rate, a line of results.
STEADY=$OUT/steady.txt
steady_at() {
  local line
  line=$(taskset -c "$WRK_CORES" "$LOAD" --server "127.0.0.1:$2" --rate "${3:-$RATE}" \
    --seconds "$DURATION" --connections "$LOAD_CONNECTIONS" || true)
  printf '%-20s %s\n' "$1" "$line" | tee -a "$STEADY"
}

# start_nginx PORT...: nginx on a port of its own before the instances at the ports; sets
# NGINX_PORT.
start_nginx() {
  local dir=$OUT/nginx port
  mkdir -p "$dir/logs"
  NGINX_PORT=$(free_port)
  {
    echo "worker_processes $NGINX_WORKERS;"
    echo "pid $dir/nginx.pid;"
    echo "error_log $dir/logs/error.log warn;"
    echo "events { worker_connections 4096; }"
    echo "http {"
    echo "  access_log off;"
    echo "  client_body_temp_path $dir/body; proxy_temp_path $dir/proxy;"
    echo "  fastcgi_temp_path $dir/fastcgi; uwsgi_temp_path $dir/uwsgi; scgi_temp_path $dir/scgi;"
    echo "  upstream world {"
    for port in "$@"; do echo "    server 127.0.0.1:$port;"; done
    echo "    keepalive 32;"
    echo "  }"
    echo "  server {"
    echo "    listen 127.0.0.1:$NGINX_PORT;"
    echo "    location / {"
    echo "      proxy_pass http://world;"
    echo "      proxy_http_version 1.1;"
    echo "      proxy_set_header Connection \"\";"
    echo "      proxy_set_header X-Forwarded-For \$remote_addr;"
    echo "    }"
    echo "  }"
    echo "}"
  } >"$dir/nginx.conf"
  taskset -c "$NGINX_CORES" nginx -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;' \
    >"$dir/logs/stdout.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    curl -fsS -o /dev/null "http://127.0.0.1:$NGINX_PORT/healthz" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nginx did not start: $(cat "$dir/logs/error.log")" >&2
  exit 1
}

KEY=$OUT/world.key

echo "== SQLite, one instance"
mkdir -p "$OUT/sqlite"
start_server fill-sqlite "0-$((cores - 1))" --database "$OUT/sqlite/world.sqlite" \
  --key-file "$KEY" --replays-per-minute 0
"$FILL" --key "$KEY" --server "127.0.0.1:$PORT" --runs "$RUNS"
stop_started
start_server sqlite-1 "$(instance_cores 0)" --database "$OUT/sqlite/world.sqlite" \
  --key-file "$KEY" --workers 1
wrk_at sqlite-1 "$PORT"
steady_at sqlite-1 "$PORT"
stop_started

echo "== PostgreSQL"
PG_DIR=$OUT/postgres
URL=$(taskset -c "$DB_CORES" "$ROOT/tests/server/postgres.sh" start "$PG_DIR" $$)
start_server fill-postgresql "0-$((cores - 1))" --database "$URL" --key-file "$KEY" \
  --replays-per-minute 0
"$FILL" --key "$KEY" --server "127.0.0.1:$PORT" --runs "$RUNS"
stop_started

start_server postgresql-1 "$(instance_cores 0)" --database "$URL" --key-file "$KEY" --workers 1
wrk_at postgresql-1 "$PORT"
steady_at postgresql-1 "$PORT"
start_nginx "$PORT"
wrk_at postgresql-1-nginx "$NGINX_PORT"
steady_at postgresql-1-nginx "$NGINX_PORT"
stop_started

ports=()
for instance in 0 1 2; do
  start_server "postgresql-3-$instance" "$(instance_cores "$instance")" --database "$URL" \
    --key-file "$KEY" --workers 1
  ports+=("$PORT")
done
start_nginx "${ports[@]}"
wrk_at postgresql-3-nginx "$NGINX_PORT"
steady_at postgresql-3-nginx "$NGINX_PORT"
steady_at postgresql-3-nginx "$NGINX_PORT" $((3 * RATE))
stop_started

one=$(awk '$1 == "postgresql-1-nginx" { print $2 }' "$RESULTS")
three=$(awk '$1 == "postgresql-3-nginx" { print $2 }' "$RESULTS")
awk -v a="$one" -v b="$three" 'BEGIN { printf "three instances behind nginx: %.2fx one\n", b / a }' |
  tee -a "$RESULTS"

if [[ -z $SKIP_VERIFICATION ]]; then
  echo "== Verification"
  "$BUILD/bench/verification_benchmark" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true | tee "$OUT/verification.txt"
fi
echo "results: $RESULTS and $STEADY"
