#!/usr/bin/env bash
# A program that fails under with-display.sh leaves its private folder (its data folder and what it wrote there)
# in the folder ZORVEK_KEEP_FAILED names, on a run display and on a display of its own (the ways a suite runs
# them); a program that passes, or a failure without the switch, leaves nothing. The program's status is the
# script's.
#   keep_failed.sh SCRATCH_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
scratch="${1:?scratch folder}"
rm -rf "$scratch"
mkdir -p "$scratch"
state="$scratch/xvfb.state"
cleanup() {
  "$here/xvfb.sh" stop "$state" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
ZORVEK_XVFB_DISPLAYS=1 "$here/xvfb.sh" start "$state" >/dev/null || { echo "FAIL: the display did not start"; exit 1; }

# The program writes a file into its data folder, prints a line on each stream and ends with the status given.
program='echo written >"$ZORVEK_PROGRAMDATA/mark"; echo "said $0"; echo "warned $0" >&2; exit "$0"'
status=0
for mode in "run display" "own display"; do
  case "$mode" in
    "run display") launch=("$here/with-display.sh" "$state") ;;
    "own display") launch=("$here/with-display.sh" "$state" --screen 640x480) ;;
  esac
  for exit_status in 3 0; do
    for switch in on off; do
      keep="$scratch/kept.$switch.$exit_status.${mode// /-}"
      # The output is read to its end, so whatever copies it has finished too.
      if [ "$switch" = on ]; then
        shown=$(ZORVEK_KEEP_FAILED="$keep" "${launch[@]}" bash -c "$program" "$exit_status" 2>&1)
      else
        shown=$(env -u ZORVEK_KEEP_FAILED "${launch[@]}" bash -c "$program" "$exit_status" 2>&1)
      fi
      got=$?
      kept=$(find "$keep" -path '*/programdata/mark' 2>/dev/null | wc -l)
      logs=$(find "$keep" -name output.log 2>/dev/null)
      want=0
      [ "$switch" = on ] && [ "$exit_status" != 0 ] && want=1
      if [ "$got" != "$exit_status" ]; then
        echo "FAIL: $mode, status $exit_status, switch $switch: the script answered $got"
        status=1
      elif [ "$kept" != "$want" ]; then
        echo "FAIL: $mode, status $exit_status, switch $switch: $kept kept folders holding the mark, $want expected"
        status=1
      elif [[ "$shown" != *"said $exit_status"* || "$shown" != *"warned $exit_status"* ]]; then
        echo "FAIL: $mode, status $exit_status, switch $switch: the program's output was not shown: $shown"
        status=1
      elif [ "$want" = 1 ] && ! { [ -n "$logs" ] && grep -qx "said $exit_status" $logs && grep -qx "warned $exit_status" $logs; }; then
        echo "FAIL: $mode, status $exit_status, switch $switch: the kept folder lacks the program's output (${logs:-no output.log})"
        status=1
      fi
    done
  done
done
[ "$status" -eq 0 ] && echo "failed programs' folders and output kept when asked, and only then"
exit "$status"
