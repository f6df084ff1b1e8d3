#!/usr/bin/env bash
# The game as a player gets it: builds the Debian package (make package), checks it with lintian,
# installs it with dpkg -i, validates the installed menu entry and metainfo, plays the installed
# game as an ordinary user from that user's home under Xvfb through a whole game with a name
# entered, checks that SPINDR.REC appeared in ~/.local/share/spindropper/ and that nothing else
# was written, and removes the package. Before that, make install into a prefix of its own and
# make uninstall, which must leave no file behind. Needs root, as CI has; BUILD_DIR is make's
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
PLAYER=${SPINDROPPER_PLAYER:-spindropper-player}

tools/install-packages.sh lintian desktop-file-utils appstream xvfb xdotool x11-utils x11-apps \
  gtk-update-icon-cache

echo "== make install and make uninstall"
prefix=$(mktemp -d)
manifest="$BUILD_DIR"/install_manifest.txt
[[ ! -f $manifest ]] || mv "$manifest" "$manifest.kept"
make --no-print-directory install BUILD_DIR="$BUILD_DIR" PREFIX="$prefix" >/dev/null
"$prefix"/bin/spindropper --version
make --no-print-directory uninstall BUILD_DIR="$BUILD_DIR" PREFIX="$prefix" >/dev/null
left=$(find "$prefix" -type f -o -type l)
if [[ -n $left ]]; then echo "make uninstall left behind:" >&2; echo "$left" >&2; exit 1; fi
rm -rf "$prefix" "$manifest"
[[ ! -f $manifest.kept ]] || mv "$manifest.kept" "$manifest"

echo "== The Debian package"
make --no-print-directory package BUILD_DIR="$BUILD_DIR" >/dev/null
deb=$(ls "$BUILD_DIR"/spindropper_*.deb)
# No error and no warning; the three informational tags left are named in docs/install.md.
lintian --fail-on error,warning "$deb"

echo "== Installed with dpkg -i"
if dpkg-query -W -f='${Status}' spindropper 2>/dev/null | grep -q "install ok installed"; then
  echo "spindropper is installed already; this test installs and removes its own" >&2
  exit 1
fi
dpkg -i "$deb" >/dev/null
trap 'dpkg -r spindropper >/dev/null' EXIT
desktop-file-validate /usr/share/applications/*spindropper*.desktop
appstreamcli validate --no-net /usr/share/metainfo/*spindropper*.metainfo.xml
/usr/games/spindropper --version

echo "== Played by $PLAYER from their home"
id -u "$PLAYER" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$PLAYER"
home=$(getent passwd "$PLAYER" | cut -d: -f6)
# Each run starts without a high-score table, as a new player does.
rm -rf "$home/.local/share/spindropper"
SPINDROPPER_INSTALLED_PROGRAM=/usr/games/spindropper SPINDROPPER_PLAYER="$PLAYER" \
  "$BUILD_DIR"/tests/app/desktop_xvfb_tests \
  --gtest_filter='XvfbGame.TheInstalledGamePlayedByAPlayerFromTheirHome' --gtest_brief=1

echo "== Removed with dpkg -r"
trap - EXIT
dpkg -r spindropper >/dev/null
for file in /usr/games/spindropper /usr/share/spindropper/SPINDRP.DAT; do
  if [[ -e $file ]]; then echo "$file is still there after dpkg -r" >&2; exit 1; fi
done
