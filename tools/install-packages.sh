#!/usr/bin/env bash
# install-packages.sh PACKAGE... - makes sure the Debian packages are installed.
# As root, the missing ones are installed with apt-get; otherwise the exact apt-get line to run is
# printed and the script fails. On a system without dpkg nothing is checked. While another
# package manager holds dpkg's or apt's lock, it waits for it, and says so.
set -euo pipefail
command -v dpkg-query >/dev/null 2>&1 || exit 0
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0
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
