#!/usr/bin/env bash
# The virtual X displays of a test run: one per test that may run at once, so that no test shares the keyboard
# focus, the pointer, the selections or the window stacking with another (with-display.sh hands each test a
# display of its own).
#   xvfb.sh start STATE   starts the displays (ZORVEK_XVFB_DISPLAYS of them, two per processor by default, so that
#                         a run of up to twice as many jobs as processors finds a free one without waiting: a
#                         test's wait for a display counts against its timeout) and writes one "display pid" line
#                         per display to STATE
#   xvfb.sh stop STATE    stops them and removes STATE, their lock files and the programs' private folders
set -uo pipefail
cmd="${1:?start|stop}"
state="${2:?state file}"

# Stops the displays listed in the state file and removes it with its lock files.
stop_all() {
  if [ -s "$state" ]; then
    while read -r display pid; do
      [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
      rm -f "$state.lock.$display"
    done < "$state"
  fi
  rm -f "$state"
  # The private folders with-display.sh made for the run's programs.
  rm -rf "$state.private"
}

case "$cmd" in
  start)
    if [ -s "$state" ]; then
      alive=1
      while read -r display pid; do
        kill -0 "$pid" 2>/dev/null || alive=0
      done < "$state"
      if [ "$alive" = 1 ]; then echo "displays already running: $(wc -l < "$state")"; exit 0; fi
      stop_all
    fi
    count="${ZORVEK_XVFB_DISPLAYS:-$(($(nproc) * 2))}"
    if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
      echo "ZORVEK_XVFB_DISPLAYS must be a positive number, not '$count'" >&2
      exit 2
    fi
    pids=()
    fdfiles=()
    for i in $(seq 1 "$count"); do
      fdfile="$state.fd.$i"
      rm -f "$fdfile"
      # -displayfd picks a free display number and writes it once the server accepts clients. -noreset: a
      # server that resets when its last client leaves turns away a client connecting meanwhile.
      setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" </dev/null >/dev/null 2>&1 &
      pids+=("$!")
      fdfiles+=("$fdfile")
    done
    lines=()
    for i in "${!pids[@]}"; do
      pid="${pids[$i]}"
      fdfile="${fdfiles[$i]}"
      started=0
      for _ in $(seq 1 400); do
        if [ -s "$fdfile" ]; then
          lines+=("$(tr -d '[:space:]' < "$fdfile") $pid")
          started=1
          break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
      done
      rm -f "$fdfile"
      if [ "$started" = 0 ]; then
        echo "Xvfb did not start" >&2
        kill "${pids[@]}" 2>/dev/null
        rm -f "${fdfiles[@]}"
        exit 1
      fi
    done
    printf '%s\n' "${lines[@]}" > "$state"
    echo "Xvfb on $(cut -d' ' -f1 "$state" | sed 's/^/:/' | tr '\n' ' ')"
    exit 0
    ;;
  stop)
    stop_all
    exit 0
    ;;
  *)
    echo "usage: xvfb.sh start|stop STATE" >&2
    exit 2
    ;;
esac
