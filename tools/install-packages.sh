#!/usr/bin/env bash
# install-packages.sh PACKAGE... - makes sure the Debian packages are installed.
# As root, the missing ones are installed with apt-get; otherwise the exact apt-get line to run is
# printed and the script fails. On a system without dpkg nothing is checked.
set -euo pipefail
command -v dpkg-query >/dev/null 2>&1 || exit 0
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0
if [[ $(id -u) == 0 ]]; then
  echo "Installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
