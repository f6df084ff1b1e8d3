#!/usr/bin/env bash
# with-wine-server.sh WINDOWS_BUILD COMMAND... - runs the command with a Wine server kept running
# for the build's Wine prefix (made first when missing) the whole time, and ends the server after
# it: each Windows program the command starts then starts at once, instead of starting a server
# of its own and waiting for it.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
"$build/wine-run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix, once
export WINEPREFIX=$build/wine
wineserver=${SPINDROPPER_WINESERVER:-/usr/lib/wine/wineserver64}
"$wineserver" -p || true  # one that runs already serves as well
status=0
"$@" || status=$?
"$wineserver" -k || true
"$wineserver" -w || true
exit $status
