#!/usr/bin/env bash
# wine.sh PREFIX PROGRAM ARGUMENT... - runs a Windows program of the build under Debian's Wine
# (wine64), in the Wine prefix PREFIX, a folder of the build's own: the build's tests
# (CMAKE_CROSSCOMPILING_EMULATOR) and the Windows program's tests under Xvfb all share it.
#
# The first start makes the prefix (some seconds: the registry, the system's folders and
# programs), once, under a lock, however many start at once; the others wait for it. Wine's own
# messages are left out (WINEDEBUG), and so are the installers of .NET and of the HTML engine,
# which the game needs neither of.
set -euo pipefail
prefix=$1
shift
wine=${SPINDROPPER_WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [[ ! -e $prefix/.made ]]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ ! -e $prefix/.made ]]; then
      rm -rf "$prefix"
      "$wine" wineboot --init >/dev/null 2>&1
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
