#!/usr/bin/env bash
# with-wine-server.sh WINDOWS_BUILD COMMAND... - runs the command with one Wine server kept
# running for the build's Wine prefix the whole time, and ends it after: each Windows program the
# command starts then starts at once, instead of starting a server of its own, or meeting one
# that is ending because the last program left it a moment ago.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
export WINEPREFIX=$build/wine
wineserver=${SPINDROPPER_WINESERVER:-/usr/lib/wine/wineserver64}
"$build/wine-run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix, once
# The server that program started ends at once, and one that stays takes its place.
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w
"$wineserver" -p
# Wine's own services (services.exe, winedevice.exe, explorer.exe) start with the first program
# and live as long as the server, holding what that program's output went to: started here, they
# hold /dev/null, not the pipe of a test whose reader would wait for them to end.
"$build/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
"$@" || status=$?
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w
exit $status
