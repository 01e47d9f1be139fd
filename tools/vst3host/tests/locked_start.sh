#!/usr/bin/env bash
# Another process's lock on the preset database delays a start by at most the start's wait budget (1.2 s), so
# that a locked start lists its first parameter within 2 s: the headless host (which describes the plug-in before
# it makes the instance) lists the parameters within the budget (and a margin) of a plain start's time, with the
# database held in exclusive locking mode with a write, and held by a plain exclusive transaction in
# rollback-journal mode.
# Usage: locked_start.sh WORKDIR HOST_PROGRAM BUNDLE
set -euo pipefail
work="$1" host="$2" bundle="$3"
command -v sqlite3 > /dev/null || { echo "no sqlite3 program"; exit 77; }
rm -rf "$work" && mkdir -p "$work/home" && cd "$work"
export HOME="$work/home" ZORVEK_PROGRAMDATA="$work/data"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY
readonly budget=1.2 margin=0.5

# Seconds from the host's start to its first line of the parameter list.
start_seconds() {
  local begin
  begin=$(date +%s.%N)
  stdbuf -oL "$host" --plugin "$bundle" --list 2> "$work/host.err" | {
    read -r first || { echo "no parameter list" >&2; cat "$work/host.err" >&2; exit 1; }
    echo "$(date +%s.%N) - $begin" | bc
    cat > /dev/null
  }
}

start_seconds > /dev/null # the first start makes the database
db=$(find "$ZORVEK_PROGRAMDATA" -name db.db3 | head -1)
[[ -n $db ]] || { echo "the first start made no preset database"; exit 1; }
plain=$(start_seconds)
echo "plain start: $plain s"

for kind in exclusive-mode rollback-journal; do
  if [[ $kind == exclusive-mode ]]; then
    sql="PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE IF NOT EXISTS held(x); INSERT INTO held VALUES(1);"
  else
    sql="PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;"
  fi
  rm -f "$work/ready" "$work/release"
  mkfifo "$work/release"
  # The holder lets go when this script writes a line or ends (its end closes the pipe's last writer).
  exec 3<> "$work/release"
  { echo "$sql"; echo ".print held"; read -r _ < "$work/release"; echo "ROLLBACK;"; } 3>&- | sqlite3 "$db" > "$work/ready" 3>&- &
  holder=$!
  for _ in $(seq 100); do grep -q held "$work/ready" 2> /dev/null && break; sleep 0.1; done
  grep -q held "$work/ready" || { echo "could not lock the database ($kind)"; cat "$work/ready"; exit 1; }
  locked=$(start_seconds)
  echo done >&3
  exec 3>&-
  wait "$holder" || true
  echo "start with the database locked ($kind): $locked s"
  if (($(echo "$locked - $plain > $budget + $margin" | bc))); then
    echo "the lock ($kind) delayed the start by more than the ${budget} s budget"
    exit 1
  fi
done
echo "a locked preset database delays the start by at most the budget"
