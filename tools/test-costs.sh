#!/usr/bin/env bash
# Writes the test costs a new build tree starts from (cmake/TestCosts.cmake): the tests of BUILD_DIR's test runs
# that took at least MIN_SECONDS (default 2), longest first, in CTest's cost file format.
# Usage: tools/test-costs.sh BUILD_DIR OUTPUT [MIN_SECONDS]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR OUTPUT [MIN_SECONDS]" >&2
  exit 2
fi
costs="$1/Testing/Temporary/CTestCostData.txt"
if [ ! -s "$costs" ]; then
  echo "$costs: no test costs (run the tests there first)" >&2
  exit 1
fi
min="${3:-2}"
# A line is "name runs seconds"; the failed tests' names follow a line "---". A test with no run has no cost.
awk -v min="$min" '$0 == "---" { exit } NF == 3 && $2 > 0 && $3 >= min { printf "%s 1 %.1f\n", $1, $3 }' "$costs" \
  | sort -k3,3 -n -r -s >"$2.new"
echo "---" >>"$2.new"
mv "$2.new" "$2"
echo "$(($(wc -l <"$2") - 1)) tests in $2"
