#!/usr/bin/env bash
# Runs a GUI test program on the run's shared virtual display (see xvfb.sh), or on a display of its own
# through xvfb-run when none is running. Listing the tests needs no display.
set -uo pipefail
state="${1:?state file}"
shift
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
  esac
done
if [ -s "$state" ]; then
  read -r display pid < "$state"
  if kill -0 "$pid" 2>/dev/null; then
    DISPLAY=":$display" exec "$@"
  fi
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
