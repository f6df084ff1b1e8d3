#!/usr/bin/env bash
# install-packages.sh PACKAGE...              makes sure the Debian packages are installed.
# install-packages.sh --sources-of PACKAGE    makes sure `apt-get source` can fetch the source of
#                                             the Debian package PACKAGE comes from.
# As root, the missing ones are installed with apt-get (a missing deb-src line for the suite the
# package comes from is added, and said so); otherwise the exact line to run or to add is printed
# and the script fails. On a system without dpkg nothing is checked. While another package
# manager holds dpkg's or apt's lock, it waits for it, and says so.
set -euo pipefail
command -v dpkg-query >/dev/null 2>&1 || exit 0

# The process holding one of the package manager's locks (a desktop's automatic updates, say),
# found by the lock file's inode in /proc/locks; empty when none is held.
lock_holder() {
  local lock inode pid
  for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
    [[ -e $lock ]] || continue
    inode=$(stat -c %i "$lock")
    pid=$(awk -v inode="$inode" '{ split($6, at, ":"); if (at[3] == inode) { print $5; exit } }' \
      /proc/locks 2>/dev/null)
    if [[ -n $pid ]]; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "gone")) holds $lock"
      return
    fi
  done
}

# Waits, saying so, while another package manager is at work: at most ten minutes.
wait_for_package_manager() {
  local holder waited=0
  holder=$(lock_holder)
  [[ -n $holder ]] || return 0
  echo "Waiting for another package manager to finish: process $holder (up to 10 minutes)" >&2
  while [[ -n $holder ]] && ((waited < 600)); do
    sleep 2
    waited=$((waited + 2))
    holder=$(lock_holder)
  done
  if [[ -n $holder ]]; then
    echo "Still busy after 10 minutes: process $holder; try again when it has finished" >&2
    exit 1
  fi
  echo "The other package manager has finished; going on" >&2
}

# The deb-src entry for the archive and suite that PACKAGE's candidate version comes from, in a
# file of its own beside the system's lists, with the archive's keyring when its deb entry names
# one.
sources_of() {
  local package=$1
  local source
  source=$(apt-cache show --no-all-versions "$package" 2>/dev/null |
    sed -n 's/^Source: \([^ ]*\).*/\1/p' | head -n 1)
  [[ -n $source ]] || source=$package
  apt-get source --print-uris -qq "$source" >/dev/null 2>&1 && return 0
  # "libsdl2-dev | 2.26.5+dfsg-1 | http://deb.debian.org/debian bookworm/main amd64 Packages"
  local origin uri suite component
  origin=$(apt-cache madison "$package" | head -n 1 | cut -d'|' -f3)
  read -r uri suite _ <<<"$origin"
  component=${suite#*/}
  suite=${suite%%/*}
  if [[ -z $uri || -z $suite ]]; then
    echo "install-packages.sh: apt knows no archive for $package" >&2
    return 1
  fi
  local keyring
  keyring=$(grep -h -A4 -B4 "$uri" /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sed -n 's/^Signed-By: *//p' | head -n 1 || true)
  local entry="deb-src ${keyring:+[signed-by=$keyring] }$uri $suite $component"
  if [[ $(id -u) != 0 ]]; then
    echo "apt-get source $source needs a deb-src line. Add it with:" >&2
    echo "  echo '$entry' | sudo tee /etc/apt/sources.list.d/spindropper-deb-src.list" >&2
    return 1
  fi
  echo "Adding '$entry' to /etc/apt/sources.list.d/spindropper-deb-src.list" \
    "(apt-get source $source needs it)" >&2
  echo "$entry" >>/etc/apt/sources.list.d/spindropper-deb-src.list
  wait_for_package_manager
  apt-get -o DPkg::Lock::Timeout=120 update -qq
  apt-get source --print-uris -qq "$source" >/dev/null
}

if [[ ${1:-} == --sources-of ]]; then
  sources_of "$2"
  exit
fi

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) == 0 ]]; then
  echo "Installing ${missing[*]}" >&2
  # apt's own wait covers a lock taken between the check and the command.
  wait_for_package_manager
  apt-get -o DPkg::Lock::Timeout=120 update -qq
  wait_for_package_manager
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
else
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
