#!/usr/bin/env bash
# One virtual X display for a whole test run.
#   xvfb.sh start STATE   starts Xvfb on a free display and writes "display pid" to STATE
#   xvfb.sh stop STATE    stops it and removes STATE
set -uo pipefail
cmd="${1:?start|stop}"
state="${2:?state file}"
case "$cmd" in
  start)
    if [ -s "$state" ]; then
      read -r display pid < "$state"
      if kill -0 "$pid" 2>/dev/null; then echo "display :$display already running"; exit 0; fi
      rm -f "$state"
    fi
    fdfile="$state.fd"
    rm -f "$fdfile"
    # -displayfd picks a free display number and writes it once the server accepts clients.
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 200); do
      if [ -s "$fdfile" ]; then
        display=$(tr -d '[:space:]' < "$fdfile")
        rm -f "$fdfile"
        echo "$display $pid" > "$state"
        echo "Xvfb on :$display (pid $pid)"
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    echo "Xvfb did not start" >&2
    kill "$pid" 2>/dev/null
    rm -f "$fdfile"
    exit 1
    ;;
  stop)
    if [ -s "$state" ]; then
      read -r display pid < "$state"
      kill "$pid" 2>/dev/null
      rm -f "$state"
    fi
    exit 0
    ;;
  *)
    echo "usage: xvfb.sh start|stop STATE" >&2
    exit 2
    ;;
esac
