#!/usr/bin/env bash
# Runs CTest in a build folder: "ctest.sh <build folder> [ctest arguments...]".
# A test that did not run fails like one that failed: setup installs
# everything the tests use, so a test that skips itself hides a fault. A run
# that found no test to run (a pattern that matches nothing) fails too.
set -uo pipefail
build=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd "$build" && ctest --output-on-failure --no-tests=error "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if grep -q "The following tests did not run" "$log"; then
  echo "ctest.sh: the tests listed as not run count as failed" >&2
  status=1
fi
exit "$status"
