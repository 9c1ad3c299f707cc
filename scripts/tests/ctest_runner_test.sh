#!/usr/bin/env bash
# Checks scripts/ctest.sh on a small test project of its own: a run passes
# only when it ran tests and every one of them passed; a run that ran none
# (a pattern that matches nothing) or one whose tests skipped themselves fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
cat > "$project/CTestTestfile.cmake" <<'TESTS'
add_test(passes true)
add_test(fails false)
add_test(skips sh -c "echo '[  SKIPPED ] skipped'")
set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
TESTS

status=0
expect() {
  local want=$1
  shift
  bash "$root/scripts/ctest.sh" "$project" "$@" > "$project/out.txt" 2>&1
  local got=$?
  if { [ "$want" = pass ] && [ $got -ne 0 ]; } || { [ "$want" = fail ] && [ $got -eq 0 ]; }; then
    echo "ctest.sh $* should $want, returned $got:"
    cat "$project/out.txt"
    status=1
  fi
}
expect pass -R '^passes$'
expect fail -R '^fails$'
expect fail -R '^skips$'
expect fail -R '^no test has this name$'
exit $status
