#!/usr/bin/env bash
# The installed plug-in in a real DAW: Ardour's headless Lua session (Dummy backend) adds it on a MIDI track,
# plays a MIDI region, exports a WAV, saves, reopens and exports again; the takes are checked for sound, pitch,
# the reverb's tail and a restored state; the reload logs no warning of the plug-in's; the factory presets are
# listed and one loads; in a fresh session the programs carry the factory presets' names and a MIDI program
# change loads one. Exits 77 (skipped)
# when Debian's ardour package is not installed.
# Usage: ardour-check.sh WORKDIR BUILD_DIR WAVCHECK_PROGRAM PLUGIN_NAME
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1" build="$2" wavcheck="$3" plugin="$4"
lua_session=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ! -x "$lua_session" || ! -x "$scanner" ]]; then
  echo "Ardour 7 is not installed (Debian package ardour): skipped"
  exit 77
fi

rm -rf "$work" && mkdir -p "$work/home" "$work/export"
# A home of its own: Ardour's settings and plug-in cache start empty and the bundle installs into its ~/.vst3.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY
export ZORVEK_RANDOM_SEED=7
"$here/../install-bundle.sh" "$build" "$HOME/.vst3"
bundle="$HOME/.vst3/zorvek3_vst3.vst3"

# Ardour's session reads plug-ins from its scan cache only; its own scanner fills the cache.
timeout --kill-after=10 120 env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" --quiet "$bundle" \
  || { echo "Ardour's VST3 scanner failed on $bundle"; exit 1; }

# Runs one stage of Ardour's Lua session: run_lua NAME SCRIPT ARGS... (output in WORK/NAME.log). Under gdb, when
# gdb is installed: a crash there in Ardour's own teardown of the session's export, after the stage wrote all its
# results, is reported and passes (teardown-crash.sh tells); the same heap fault of Ardour's export striking while
# Ardour resets its export graph runs the stage once more, from a fresh session folder (the stage's own, in
# STAGE_FOLDER, when it makes one); every other crash or failure fails the stage.
gdb_program="$(command -v gdb || true)"
[[ -n "$gdb_program" ]] || echo "gdb is not installed: any crash of Ardour's session fails the check"
declare -A STAGE_FOLDER=([create]="$work/session" [presets]="$work/presets" [programs]="$work/programs")
run_lua() {
  local name="$1" attempt
  shift
  for attempt in 1 2; do
    run_lua_once "$name" "$@" && return 0
    [[ "$?" == 3 && "$attempt" == 1 ]] || break
    echo "note: Ardour's own export fault stopped the stage $name (above); it runs once more"
    tail -n 25 "$work/$name.log"
    [[ -z "${STAGE_FOLDER[$name]:-}" ]] || rm -rf "${STAGE_FOLDER[$name]}"
  done
  echo "Ardour's session failed ($name):"
  tail -n 40 "$work/$name.log"
  exit 1
}
# One attempt of a stage: 0 when it passed, 3 when Ardour's own export fault stopped it, 1 otherwise.
run_lua_once() {
  local name="$1"
  shift
  local log="$work/$name.log" results="$work/$name.results" status=0
  rm -f "$results"
  if [[ -z "$gdb_program" ]]; then
    ZORVEK_CHECK_RESULTS="$results" timeout --kill-after=10 300 "$lua_session" "$@" > "$log" 2>&1 || status=$?
  else
    ZORVEK_CHECK_RESULTS="$results" timeout --kill-after=10 300 "$gdb_program" -q -batch -return-child-result \
      -ex 'set print thread-events off' -ex 'handle SIGPIPE SIGUSR1 SIGUSR2 nostop noprint pass' -ex run \
      -ex 'echo ardour-check-crash-stack:\n' -ex bt -ex 'echo ardour-check-crash-end\n' \
      --args /bin/sh "$lua_session" "$@" > "$log" 2>&1 || status=$?
    local verdict=0
    "$here/teardown-crash.sh" "$log" "$results" "$bundle" || verdict=$?
    if [[ "$verdict" == 0 ]]; then
      status=0
    elif [[ "$verdict" == 1 ]]; then
      status=1
    elif [[ "$verdict" == 3 ]]; then
      return 3
    fi
  fi
  [[ "$status" == 0 ]] || return 1
}
run_session() {
  run_lua "$1" "$here/session.lua" "$1" "$work/session" "$work/export" "$plugin"
  grep '^ardour-check:' "$work/$1.log" || true
}
run_session create
# The plug-in's own log during the reload, every category at its default level (warning), one file per instance.
log_conf="$bundle/Contents/x86_64-linux/log.conf"
printf 'OutputFile %s/plugin.log\nExtendedFilename 0\nLogRotate 50\n' "$work" > "$log_conf"
run_session reopen
rm -f "$log_conf"
# The plug-in's log takes over the process's standard output: what Ardour printed after that is in it too.
cat "$work/reopen.log" "$work"/plugin_[0-9]*.log > "$work/reopen-all.log"
# A line of the plug-in's log is "| time | thread | category | level | message".
if awk -F'|' '/^\|/ { level = $5; gsub(/ /, "", level); if (level ~ /^(warning|error|except|assert)$/) { print; bad = 1 } }
    END { exit bad ? 0 : 1 }' "$work"/plugin_[0-9]*.log; then
  echo "the plug-in logged the lines above while Ardour reloaded the session"
  exit 1
fi
# Ardour names the plug-in in what it reports about it: a parameter id the reopened plug-in does not know, a
# state chunk it refused.
if grep -F "VST3<$plugin>" "$work/reopen-all.log"; then
  echo "Ardour reported on the reopened plug-in (above)"
  exit 1
fi
# Ardour's own "Ignored automation data for non-automatable parameter" lines are not about the plug-in: Ardour
# makes only the first 513 of the plug-in's automatable parameters automatable ("limit-n-automatables", 512),
# saves an empty automation list for every control and declines to read back those of the others. With the
# limit off the same reload logs none.
capped=$(grep -c 'Ignored automation data' "$work/reopen-all.log" || true)
cat > "$HOME/.config/ardour7/config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="limit-n-automatables" value="0"/></Config></Ardour>
CONFIG
mkdir -p "$work/export-uncapped"
run_lua reopen-uncapped "$here/session.lua" reopen "$work/session" "$work/export-uncapped" "$plugin"
rm -f "$HOME/.config/ardour7/config"
uncapped=$(grep -c 'Ignored automation data' "$work/reopen-uncapped.log" || true)
if [[ "$uncapped" != 0 ]]; then
  echo "with Ardour's limit of automatable controls off, the reload still declined $uncapped automation lists"
  exit 1
fi
echo "Ardour declined the automation lists of $capped controls past its limit, and none without it"

# The factory presets in Ardour's preset list, from the VST3 preset folder the install step fills: one loads.
run_lua presets "$here/presets.lua" "$work/presets" "$plugin" "Dub Echo"
grep '^ardour-check:' "$work/presets.log" || true

# The programs in a fresh session, with the bundle alone as a copy by hand leaves it (no VST3 preset files of the
# install step): named after the factory presets, a MIDI program change loads the preset at its number, and the
# take after it plays.
rm -rf "$HOME/.vst3/presets"
run_lua programs "$here/programs.lua" "$work/programs" "$work/export" "$plugin"
grep '^ardour-check:' "$work/programs.log" || true
timeout --kill-after=10 60 "$wavcheck" --tail 0.2 1.8 -50 "$work/export/programs.wav"

# The notes (A2, then A3 from 2 s) sound an octave below their keys; the windows skip each note's attack. The
# second note ends at 3.5 s and its release at once; the reverb's tail holds well above the export's dither.
timeout --kill-after=10 60 "$wavcheck" --min-rms-db -60 --note 0.2 1.4 110 --note 2.2 3.4 220 --tail 3.8 4.8 -70 \
  "$work/export/created.wav" "$work/export/reopened.wav"
