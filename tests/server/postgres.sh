#!/usr/bin/env bash
# postgres.sh start|stop|restart|kill DIR: a PostgreSQL server of the tests' and benchmarks' own,
# Debian's, with its cluster in DIR/data and its socket in DIR itself (no TCP port: nothing to
# collide with another engineer's or another run's). PostgreSQL refuses to run as root, so as
# root it runs as `nobody`, DIR being given to nobody; otherwise as the user running this.
#
#   postgres.sh start DIR [PID]
#                             makes the cluster at the first start (user spindropper, trust on
#                             the socket), starts the server and waits until it takes
#                             connections; prints the URL of its database `postgres`. With PID,
#                             the server is stopped and DIR removed once that process has ended,
#                             however it ended: a test that crashed leaves no server behind
#   postgres.sh restart DIR   a fast restart: the connections are cut, the server comes back
#   postgres.sh stop DIR      a fast stop
#   postgres.sh kill DIR      an immediate stop, as a crash
set -euo pipefail
command=${1:?usage: postgres.sh start|stop|restart|kill DIR}
dir=${2:?usage: postgres.sh start|stop|restart|kill DIR}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [[ -z $bin || ! -x $bin/pg_ctl ]]; then
  echo "postgres.sh: no PostgreSQL server found (the Debian package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [[ $(id -u) == 0 ]]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case $command in
  start)
    mkdir -p "$dir"
    chmod 700 "$dir"
    [[ $(id -u) == 0 ]] && chown nobody "$dir"
    if [[ ! -d $dir/data ]]; then
      as_owner "$bin/initdb" -D "$dir/data" -U spindropper --auth=trust -E UTF8 --no-sync \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c max_connections=400 -c shared_buffers=256MB" \
      start >/dev/null || { tail -n 20 "$dir/server.log" >&2; exit 1; }
    if [[ -n ${3:-} ]]; then
      setsid "$0" watch "$dir" "$3" </dev/null >/dev/null 2>&1 &
    fi
    echo "postgresql:///postgres?host=$dir&user=spindropper"
    ;;
  watch)
    while kill -0 "${3:?}" 2>/dev/null; do sleep 1; done
    [[ -d $dir/data ]] && as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 -m immediate stop \
      >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  restart)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -m fast restart >/dev/null
    ;;
  stop) as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 -m fast stop >/dev/null ;;
  kill) as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 -m immediate stop >/dev/null ;;
  *)
    echo "postgres.sh: unknown command $command" >&2
    exit 2
    ;;
esac
