#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR [SECONDS]: runs every fuzzer built in BUILD_DIR/fuzz (the files named
# *_fuzzer) for SECONDS each (default 60), on a working corpus in BUILD_DIR/fuzz/work/NAME that
# starts from the seeds. Builds nothing. Exits 1 when a fuzzer finds a failing input (kept in
# BUILD_DIR/fuzz/artifacts/NAME/) or when no fuzzer is found.
#
# The seeds of fuzzer NAME_fuzzer: fuzz/corpus/NAME/ of the repository (or the corpus it shares,
# named below), and the folders of the build tree named for it below (made by the build's seed
# targets; missing ones are skipped).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
build=$(cd "$build" && pwd)

declare -A BUILD_SEEDS=(
  [resource_loader]="seeds"
)
declare -A SHARED_CORPUS=(
  [high_score_screen]="record_file"
)
declare -A OPTIONS=(
  [record_file]="-max_len=512"
  [high_score_screen]="-max_len=512"
  [replay_reader]="-max_len=4096"
  [api_request]="-max_len=4096"
  [world_answers]="-max_len=4096"
)
# Fuzzers that run for fewer seconds than SECONDS: the world table's and its players', whose CI
# time is kept small.
declare -A MOST_SECONDS=(
  [replay_reader]=20
  [api_request]=20
  [world_answers]=10
)

found=0
failed=()
for fuzzer in "$build"/fuzz/*_fuzzer; do
  [[ -f $fuzzer && -x $fuzzer ]] || continue
  found=$((found + 1))
  name=$(basename "$fuzzer")
  name=${name%_fuzzer}
  work=$build/fuzz/work/$name
  artifacts=$build/fuzz/artifacts/$name
  mkdir -p "$work" "$artifacts"
  corpora=("$work")
  corpus=$here/corpus/${SHARED_CORPUS[$name]:-$name}
  [[ -d $corpus ]] && corpora+=("$corpus")
  for seeds in $build/fuzz/seeds/$name ${BUILD_SEEDS[$name]:+$build/fuzz/${BUILD_SEEDS[$name]}}; do
    [[ -d $seeds ]] && corpora+=("$seeds")
  done
  read -r -a options <<<"${OPTIONS[$name]:-}"
  run_seconds=$seconds
  if [[ -n ${MOST_SECONDS[$name]:-} ]] && ((MOST_SECONDS[$name] < seconds)); then
    run_seconds=${MOST_SECONDS[$name]}
  fi
  echo "== $name: ${run_seconds}s on ${corpora[*]}"
  if ! "$fuzzer" -max_total_time="$run_seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${options[@]}" "${corpora[@]}" \
      >"$build/fuzz/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$build/fuzz/$name.log"
    echo "!! $name found a failing input in $artifacts/; run it again with: $fuzzer FILE"
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz/$name.log" || true
  fi
done

if ((found == 0)); then
  echo "no fuzzers in $build/fuzz: configure with -DSPINDROPPER_FUZZ=ON and clang, and build" >&2
  exit 1
fi
if ((${#failed[@]})); then
  echo "fuzzers with failing inputs: ${failed[*]}" >&2
  exit 1
fi
echo "all $found fuzzers ran (up to ${seconds}s each) without a failing input"
