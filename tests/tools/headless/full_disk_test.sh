#!/usr/bin/env bash
# full_disk_test.sh RUNNER DATA_FILE SCRIPT TABLE: a save on a disk that takes no more bytes, for
# real.
# `ulimit -f 0` makes every write to a file fail ("File too large", with SIGXFSZ ignored as a
# full disk would); the game loses, wins a place and saves: the table must stay as it was, with
# no new file beside it, and one line on standard error must say why.
set -euo pipefail
runner=$1 data=$2 script=$3 table=$4
folder=$(mktemp -d "${TMPDIR:-/tmp}/spindropper-full-disk-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$data" "$folder/SPINDRP.DAT"

# A table of nine games of hours and an empty tenth place, which the game wins.
cp "$table" "$folder/SPINDR.REC"
cp "$table" "$folder/old.rec"

# Standard error goes through a pipe, which the limit does not touch.
status=0
errors=$( (trap '' XFSZ; ulimit -f 0; exec "$runner" --quiet "$script" "$folder" >/dev/null) 2>&1 ) ||
  status=$?
[[ $status -eq 1 ]] || { echo "exit code $status, not the quit's 1: $errors"; exit 1; }
cmp "$folder/old.rec" "$folder/SPINDR.REC" || { echo "the table changed"; exit 1; }
expected="Spindropper: the high-score table was not saved: $folder/SPINDR.REC: File too large"
[[ $errors == "$expected" ]] || { echo "not the one line on standard error saying why: $errors"; exit 1; }
leftovers=$(find "$folder" -name '.SPINDR.REC.new-*')
[[ -z $leftovers ]] || { echo "left beside the table: $leftovers"; exit 1; }
echo "the table stayed whole on a full disk"
