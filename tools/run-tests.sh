#!/usr/bin/env bash
# run-tests.sh BUILD_DIR [CTEST_ARGUMENT...] - runs the build's tests through CTest, its output
# kept in BUILD_DIR/ctest.log. Under CI (CI=true), which installs every tool the tests need, a
# test that skipped (a missing tool, a missing setting) fails the run as a failed test would: a
# skip there means a test that never ran.
set -euo pipefail
build=$1
shift
status=0
(cd "$build" && ctest "$@") 2>&1 | tee "$build/ctest.log" || status=$?
if [[ ${CI:-} == true ]]; then
  skipped=$(grep -E '\((Skipped|Not Run)\)$' "$build/ctest.log" || true)
  if [[ -n $skipped ]]; then
    echo "These tests did not run, which CI takes as a failure:"
    echo "$skipped"
    exit 1
  fi
fi
exit "$status"
