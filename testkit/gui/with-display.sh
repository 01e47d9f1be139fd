#!/usr/bin/env bash
# Runs a GUI test program alone on one of the run's virtual displays (see xvfb.sh): it takes the first display
# no other test holds, or waits for one, and holds it until the program ends. Without running displays the
# program gets a display of its own through xvfb-run. Listing the tests needs no display.
#   with-display.sh STATE [--screen WxH] [--bundle BUNDLE] PROGRAM [ARGS...]
# The program also gets a private folder of its own, so that programs running side by side never see each
# other's files: its home, its data, configuration, cache, runtime and temporary folders and the product's
# data folder (ZORVEK_PROGRAMDATA) all lie in it. The folders of programs that ended are removed by the next
# program that starts here, and all of them by "xvfb.sh stop".
#   --screen WxH     a display of its own of that size instead of one of the run's, ended with the program
#   --bundle BUNDLE  a copy of the plug-in bundle in the private folder, its binaries linked, without the files
#                    the plug-in writes: arguments equal to BUNDLE name the copy, as ZORVEK_TEST_BUNDLE does
# With ZORVEK_KEEP_FAILED naming a folder, the private folder of a program that failed is moved into it (its
# data folder, database and printed log, output.log, kept for a look) instead of being removed.
set -uo pipefail
state="${1:?state file}"
shift
screen=""
bundle=""
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen="${2:?--screen WxH}"; shift 2 ;;
    --bundle) bundle="${2:?--bundle BUNDLE}"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-display.sh STATE [--screen WxH] [--bundle BUNDLE] PROGRAM [ARGS...]" >&2; exit 2; }
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
  esac
done

# Private folders are named "PID.RANDOM" after the process that made them (this one, which becomes the
# program). One whose process is gone is removed; a folder listed before its process is checked cannot belong
# to a process that starts after the check.
root="$state.private"
mkdir -p "$root"
for folder in "$root"/*; do
  [ -d "$folder" ] || continue
  owner="${folder##*/}"
  owner="${owner%%.*}"
  if [[ "$owner" =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null; then
    rm -rf "$folder" 2>/dev/null
  fi
done
private="$(mktemp -d "$root/$$.XXXXXX")" || { echo "cannot make a private folder in $root" >&2; exit 1; }
keep="${ZORVEK_KEEP_FAILED:-}"
# When a failed program's folder may be kept, what it prints (the product's log) is written into the folder
# too, as well as shown as before.
if [ -n "$keep" ]; then
  exec > >(tee -a "$private/output.log") 2> >(tee -a "$private/output.log" >&2)
fi
# Keeps the private folder of a failed program when asked; the program's status is the script's.
keep_if_failed() {
  if [ "$1" != 0 ] && [ -n "$keep" ]; then
    mkdir -p "$keep" && mv "$private" "$keep/" && echo "with-display.sh: kept $keep/${private##*/}" >&2
  fi
}
mkdir -p "$private/home/.config" "$private/home/.local/share" "$private/home/.cache" "$private/home/Desktop" \
  "$private/programdata" "$private/run" "$private/tmp"
chmod 700 "$private/run"
export HOME="$private/home"
export XDG_CONFIG_HOME="$private/home/.config"
export XDG_DATA_HOME="$private/home/.local/share"
export XDG_CACHE_HOME="$private/home/.cache"
export XDG_DESKTOP_DIR="$private/home/Desktop"
export XDG_RUNTIME_DIR="$private/run"
export ZORVEK_PROGRAMDATA="$private/programdata"
export TMPDIR="$private/tmp"

if [ -n "$bundle" ]; then
  bundle="${bundle%/}"
  copy="$private/$(basename "$bundle")"
  mkdir -p "$copy/Contents"
  for entry in "$bundle"/Contents/*; do
    name="$(basename "$entry")"
    case "$name" in
      # Read, never written: shared.
      x86_64-linux | vstpresets) ln -s "$entry" "$copy/Contents/$name" ;;
      *) cp -R "$entry" "$copy/Contents/$name" ;;
    esac
  done
  # Files an older version wrote into the bundle (its stored preferences beside the resources, its preset
  # database): the plug-in would move them into the private data folder. The copy starts without them, as installed.
  rm -rf "$copy/Contents/resources/tmp" "$copy/Contents/preset/db.db3" "$copy/Contents/preset/db.db3-wal" \
    "$copy/Contents/preset/db.db3-shm"
  export ZORVEK_TEST_BUNDLE="$copy"
  args=()
  for arg in "$@"; do
    if [ "${arg%/}" = "$bundle" ]; then args+=("$copy"); else args+=("$arg"); fi
  done
  set -- "${args[@]}"
fi

if [ -n "$screen" ]; then
  if ! [[ "$screen" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
    echo "--screen takes WxH, not '$screen'" >&2
    exit 2
  fi
  # -displayfd picks a free display number and writes it once the server accepts clients. The server is this
  # script's child, stopped when the program ends (a test's timeout ends the whole tree).
  fdfile="$private/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$fdfile" </dev/null >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 1 400); do
    [ -s "$fdfile" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  if ! [ -s "$fdfile" ]; then
    echo "Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
  fi
  DISPLAY=":$(tr -d '[:space:]' < "$fdfile")" "$@" &
  program=$!
  trap 'kill -TERM "$program" 2>/dev/null' TERM INT HUP
  status=0
  while :; do
    wait "$program"
    status=$?
    kill -0 "$program" 2>/dev/null || break
  done
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  keep_if_failed "$status"
  rm -rf "$private"
  exit "$status"
fi

displays=()
if [ -s "$state" ]; then
  while read -r display pid; do
    kill -0 "$pid" 2>/dev/null && displays+=("$display")
  done < "$state"
fi
# The program runs in a process group of its own while this script holds the display's lock (descriptor 9,
# which the program inherits). When it ends, whatever it left in its group is ended too: a child it forked that
# never became another program (one stuck before its exec) would hold the lock, and the display, for ever.
run_holding() {
  set -m
  DISPLAY=":$1" "${@:2}" &
  local program=$!
  trap 'kill -TERM -- "-$program" 2>/dev/null' TERM INT HUP
  local status=0
  while :; do
    wait "$program"
    status=$?
    kill -0 "$program" 2>/dev/null || break
  done
  kill -KILL -- "-$program" 2>/dev/null
  keep_if_failed "$status"
  exit "$status"
}
if [ ${#displays[@]} -gt 0 ]; then
  # The first free display is taken; when all are taken, the first one freed, whichever it is (a wait on one
  # display could outlast several programs on the others).
  waiting=0
  while :; do
    for display in "${displays[@]}"; do
      exec 9>>"$state.lock.$display"
      if flock -n 9; then
        run_holding "$display" "$@"
      fi
      exec 9>&-
    done
    if [ "$waiting" = 0 ]; then
      echo "with-display.sh: all ${#displays[@]} displays are taken; waiting for one" >&2
      waiting=1
    fi
    sleep 0.1
  done
fi
[ -n "$keep" ] || exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$@"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$@"
status=$?
keep_if_failed "$status"
exit "$status"
