#!/usr/bin/env bash
# Runs a GUI test program alone on one of the run's virtual displays (see xvfb.sh): it takes the first display
# no other test holds, or waits for one, and holds it until the program ends. Without running displays the
# program gets a display of its own through xvfb-run. Listing the tests needs no display.
set -uo pipefail
state="${1:?state file}"
shift
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
  esac
done
displays=()
if [ -s "$state" ]; then
  while read -r display pid; do
    kill -0 "$pid" 2>/dev/null && displays+=("$display")
  done < "$state"
fi
if [ ${#displays[@]} -gt 0 ]; then
  # The lock is on descriptor 9, which the program inherits: the display is held while it runs.
  for display in "${displays[@]}"; do
    exec 9>>"$state.lock.$display"
    if flock -n 9; then
      DISPLAY=":$display" exec "$@"
    fi
    exec 9>&-
  done
  display="${displays[$(( $$ % ${#displays[@]} ))]}"
  exec 9>>"$state.lock.$display"
  flock 9
  DISPLAY=":$display" exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
