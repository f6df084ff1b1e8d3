#!/usr/bin/env bash
# Writes the seed corpus of record_file_fuzzer into corpus/record_file/: each input is a byte for
# the disk (1: it holds the record file), a byte for the step that
# fails and a byte for which one and how (see record_file_fuzzer.cpp), the time survived (hours,
# minutes, seconds), then the record file and the keys typed as the name.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus/record_file
mkdir -p "$out"

bytes() { printf "$(printf '\\%03o' "$@")"; }  # bytes 1 2 255: those bytes
# The default table: "ANONIMO   " ten times, hours and minutes 0, seconds 55, 49, ... 1.
default_table() {
  local p
  for ((p = 1; p <= 10; p++)); do bytes 10; printf 'ANONIMO   '; done
  head -c 20 /dev/zero
  for ((p = 1; p <= 10; p++)); do bytes $((61 - 6 * p)); done
}
file=1 none=0

{ bytes $file $none 0 0 0 5; default_table; printf 'ANA'; } >"$out/place-10-ana"
{ bytes $file $none 0 0 1 3; default_table; printf 'MARIA JOSEFA'; bytes 8 8 0 75
  printf 'S'; bytes 224 0 0 0 83; } >"$out/place-1-backspace-arrow-o-acute-del"
{ bytes $file $none 0 0 0 1; default_table; } >"$out/equal-to-last-no-place"
{ bytes $file $none 0 255 255 255; head -c 140 /dev/zero | tr '\0' '\377'; } >"$out/all-255"
{ bytes $file $none 0 0 0 0; head -c 140 /dev/zero; } >"$out/all-zero"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
default_table >"$table"
{ bytes $file $none 0 1 0 0; head -c 100 "$table"; } >"$out/short-100-bytes"
{ bytes $file $none 0 0 0 9; } >"$out/empty-file"
{ bytes 0 $none 0 0 0 20; printf 'ZE'; } >"$out/no-file-ze"
# Names with codes outside the font (below 32, above 124, accents of code page 850).
{ bytes $file $none 0 2 30 0
  for ((p = 1; p <= 10; p++)); do bytes 10 0 31 125 127 128 135 198 255 124 32; done
  head -c 10 /dev/zero; bytes 1 2 3 4 5 6 7 8 9 10; bytes 59 59 59 59 59 59 59 59 59 59
  bytes 130 0 0 255 1 200; } >"$out/codes-without-glyphs"
# A failing step of each kind, the first of it, with ENOSPC; and a disk with 70 bytes free.
steps=(none open read create write fsync close rename fsync-folder)
for ((kind = 1; kind <= 8; kind++)); do
  { bytes $file $kind 0 0 0 5; default_table; printf 'ANA'; } >"$out/fails-${steps[kind]}"
  { bytes 0 $kind 1 0 0 5; printf 'ANA'; } >"$out/no-file-fails-second-${steps[kind]}"
done
{ bytes $file 9 70 0 0 5; default_table; printf 'ANA'; } >"$out/disk-70-bytes-free"
ls -l "$out"
