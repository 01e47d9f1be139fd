#!/bin/sh
# Runs one planted fault and passes only when the sanitizer ended the program with its exit code and report.
# Usage: expect-report.sh PROGRAM TEST EXIT_CODE REPORT
program="$1"
test="$2"
expected="$3"
report="$4"
output="$("$program" --gtest_filter="$test" 2>&1)"
code=$?
if [ "$code" -ne "$expected" ]; then
  printf '%s\n' "$output"
  echo "$test: exit code $code, expected the sanitizer's $expected" >&2
  exit 1
fi
case "$output" in
  *"$report"*) ;;
  *)
    printf '%s\n' "$output"
    echo "$test: no \"$report\" in the output" >&2
    exit 1
    ;;
esac
echo "$test: reported and failed, as it should"
