#!/usr/bin/env bash
# With every display taken, a program waiting for one gets the first that is freed, not only the one it
# happened to pick: each round holds one display for a long time and the other briefly, and the waiting
# program must start soon after the brief hold ends, whichever display holds long.
#   display_wait.sh SCRATCH_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
scratch="${1:?scratch folder}"
rm -rf "$scratch"
mkdir -p "$scratch"
state="$scratch/xvfb.state"
ZORVEK_XVFB_DISPLAYS=2 "$here/xvfb.sh" start "$state" >/dev/null || { echo "FAIL: displays did not start"; exit 1; }
holders=()
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
  "$here/xvfb.sh" stop "$state" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
mapfile -t displays < <(cut -d' ' -f1 "$state")
[ "${#displays[@]}" -eq 2 ] || { echo "FAIL: expected 2 displays, got ${#displays[@]}"; exit 1; }

status=0
for round in 1 2 3; do
  for long in 0 1; do
    short=$((1 - long))
    ready="$scratch/held.$round.$long"
    rm -f "$ready.0" "$ready.1"
    # Each holder is one process holding the display's lock, as a program under with-display.sh does.
    (exec 9>>"$state.lock.${displays[$long]}"; flock 9; touch "$ready.$long"; exec sleep 60) &
    long_pid=$!
    holders+=("$long_pid")
    (exec 9>>"$state.lock.${displays[$short]}"; flock 9; touch "$ready.$short"; exec sleep 1) &
    holders+=("$!")
    while ! [ -e "$ready.0" ] || ! [ -e "$ready.1" ]; do sleep 0.05; done
    start=$SECONDS
    if ! timeout 20 "$here/with-display.sh" "$state" true 2>/dev/null; then
      echo "FAIL: round $round: the waiting program did not run"
      status=1
    elif [ $((SECONDS - start)) -gt 10 ]; then
      echo "FAIL: round $round: the waiting program waited $((SECONDS - start)) s for the display held long"
      status=1
    fi
    kill "$long_pid" 2>/dev/null
    wait "$long_pid" 2>/dev/null
  done
done
[ "$status" -eq 0 ] && echo "a waiting program took the display freed first in every round"
exit "$status"
