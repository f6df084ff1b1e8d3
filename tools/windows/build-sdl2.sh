#!/usr/bin/env bash
# build-sdl2.sh FOLDER JOBS - SDL2 for Windows, built from Debian's own source package of the SDL2
# that the Linux build uses, into FOLDER/prefix (SDL2.dll, its import library, headers and CMake
# files). Built once: a prefix whose stamp names the same source version and the same options is
# used as it is.
#
# Only what the game uses: video with its renderers, audio, events, keyboard, joysticks and game
# controllers (XInput, DirectInput and Windows.Gaming.Input), timers and threads. Left out: the
# haptic, power, sensor, locale and "misc" subsystems, the HIDAPI drivers (the game's gamepads are
# reached through XInput and DirectInput), OpenGL ES and Vulkan, the disk audio driver and
# SDL's tests.
set -euo pipefail
folder=$1
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL2_DISABLE_UNINSTALL=ON
  -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
  -DSDL_HIDAPI=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DISKAUDIO=OFF
  -DSDL_CCACHE=OFF
)

"$root/tools/install-packages.sh" --sources-of libsdl2-dev
# "libsdl2_2.26.5+dfsg-1.dsc": the version apt-get source fetches.
version=$(apt-get source --print-uris -qq libsdl2 | sed -n "s/.* libsdl2_\(.*\)\.dsc .*/\1/p")
stamp="libsdl2 $version; $(sha256sum "$0" "$root/cmake/WindowsToolchain.cmake" | cut -c1-16 | tr '\n' ' ')"
if [[ -f $folder/prefix/stamp && $(cat "$folder/prefix/stamp") == "$stamp" ]]; then
  echo "SDL2 for Windows: $folder/prefix, from Debian's libsdl2 $version (built before)"
  exit 0
fi

echo "SDL2 for Windows: building Debian's libsdl2 $version into $folder/prefix"
rm -rf "$folder"
mkdir -p "$folder/source"
(cd "$folder/source" && apt-get source -qq "libsdl2=$version" >../source.log 2>&1) ||
  { cat "$folder/source.log"; exit 1; }
source=$(find "$folder/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*')
cmake -S "$source" -B "$folder/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$folder/prefix" "${options[@]}" >"$folder/configure.log" 2>&1 ||
  { tail -n 40 "$folder/configure.log"; exit 1; }
cmake --build "$folder/build" -j"$jobs" >"$folder/build.log" 2>&1 ||
  { tail -n 40 "$folder/build.log"; exit 1; }
cmake --install "$folder/build" --strip >"$folder/install.log" 2>&1 ||
  { tail -n 40 "$folder/install.log"; exit 1; }
cp "$source/LICENSE.txt" "$folder/prefix/SDL2-LICENSE.txt"
echo "$stamp" >"$folder/prefix/stamp"
