#!/usr/bin/env bash
# The installed plug-in in a real DAW: Ardour's headless Lua session (Dummy backend) adds it on a MIDI track,
# plays a MIDI region, exports a WAV, saves, reopens and exports again; the takes are checked for sound, pitch,
# the reverb's tail and a restored state; the reload logs no warning of the plug-in's; the factory presets are
# listed once each and one loads; in a fresh session the programs carry the factory presets' names and a MIDI
# program change loads one (a new instance's MIDI program 0 plays the first preset over its start-up sound), and
# an effect type set alone brings its mix as Ardour shows; a preset that echoes its
# notes sends each note once on its channel to Ardour's MIDI out; what adding and removing the plug-in and reloading its session leave in Ardour's
# process is measured beside a baseline module with the same parameters and Ardour's own synth. Exits 77 (skipped)
# when Debian's ardour package is not installed.
# Usage: ardour-check.sh WORKDIR BUILD_DIR WAVCHECK_PROGRAM PLUGIN_NAME BASELINE_MODULE HEAP_PROBE
# (BASELINE_MODULE: the baseline's library inside its bundle, BUNDLE.vst3/Contents/x86_64-linux/NAME.so)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1" build="$2" wavcheck="$3" plugin="$4" baseline_bundle="$(dirname "$(dirname "$(dirname "$5")")")"
heap_probe="$6"
lua_session=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ! -x "$lua_session" || ! -x "$scanner" ]]; then
  echo "Ardour 7 is not installed (Debian package ardour): skipped"
  exit 77
fi

for built in "$5" "$heap_probe"; do
  [[ -f "$built" ]] || { echo "$built is not built (targets zorvek_baseline_vst3, zorvek_heapprobe)"; exit 1; }
done

rm -rf "$work" && mkdir -p "$work/home" "$work/export"
# A home of its own: Ardour's settings and plug-in cache start empty and the bundle installs into its ~/.vst3.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY
export ZORVEK_RANDOM_SEED=7
# What the stages share, loaded by each (common.lua).
export ZORVEK_CHECK_COMMON="$here/common.lua"
# Its libraries are links to the build's (tools/install-bundle.sh), which nothing here writes.
ZORVEK_INSTALL_LINKS=1 "$here/../install-bundle.sh" "$build" "$HOME/.vst3"
bundle="$HOME/.vst3/zorvek3_vst3.vst3"

# With its build's times: Ardour takes a scan only when it is newer than the module, to the second.
cp -R -p "$baseline_bundle" "$HOME/.vst3/"
installed_baseline="$HOME/.vst3/$(basename "$baseline_bundle")"

# Ardour's session reads plug-ins from its scan cache only; its own scanner fills the cache.
for scanned in "$bundle" "$installed_baseline"; do
  timeout --kill-after=10 120 env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" --quiet "$scanned" \
    || { echo "Ardour's VST3 scanner failed on $scanned"; exit 1; }
done

# The Lua processor that counts the plug-in's MIDI output, in Ardour's script folder of this home.
mkdir -p "$HOME/.config/ardour7/scripts"
cp "$here/midi-count.lua" "$HOME/.config/ardour7/scripts/zorvek_check_midi_count.lua"

# Runs one stage of Ardour's Lua session: run_lua NAME SCRIPT ARGS... (output in WORK/NAME.log). Under gdb, when
# gdb is installed: a crash there in Ardour's own teardown of the session's export, after the stage wrote all its
# results, is reported and passes (teardown-crash.sh tells); the same heap fault of Ardour's export striking while
# Ardour resets its export graph, or a fault of Ardour's process graph with no plug-in's frame, runs the stage
# again, up to three times in all, each from a fresh session folder (the stage's own, in STAGE_FOLDER, when it
# makes one); every other crash or failure fails the stage.
gdb_program="$(command -v gdb || true)"
[[ -n "$gdb_program" ]] || echo "gdb is not installed: any crash of Ardour's session fails the check"
declare -A STAGE_FOLDER=([create]="$work/session" [presets]="$work/presets" [programs]="$work/programs" [startup]="$work/startup"
  [midi-out]="$work/midi-out" [cycles-synth]="$work/cycles-synth" [cycles-baseline]="$work/cycles-baseline"
  [cycles-plugin]="$work/cycles-plugin")
run_lua() {
  local name="$1" attempt
  shift
  for attempt in 1 2 3; do
    run_lua_once "$name" "$@" && return 0
    [[ "$?" == 3 && "$attempt" != 3 ]] || break
    echo "note: a fault of Ardour's own stopped the stage $name (above); it runs again"
    tail -n 25 "$work/$name.log"
    [[ -z "${STAGE_FOLDER[$name]:-}" ]] || rm -rf "${STAGE_FOLDER[$name]}"
  done
  echo "Ardour's session failed ($name):"
  tail -n 40 "$work/$name.log"
  exit 1
}
# One attempt of a stage: 0 when it passed, 3 when a fault of Ardour's own stopped it, 1 otherwise. The
# variables in STAGE_ENV (NAME=VALUE words) are set for Ardour's session only.
stage_env=()
run_lua_once() {
  local name="$1"
  shift
  local log="$work/$name.log" results="$work/$name.results" status=0
  rm -f "$results"
  if [[ -z "$gdb_program" ]]; then
    ZORVEK_CHECK_RESULTS="$results" timeout --kill-after=10 300 env "${stage_env[@]}" "$lua_session" "$@" \
      > "$log" 2>&1 || status=$?
  else
    ZORVEK_CHECK_RESULTS="$results" timeout --kill-after=10 300 "$gdb_program" -q -batch -return-child-result \
      -ex 'set print thread-events off' -ex 'handle SIGPIPE SIGUSR1 SIGUSR2 nostop noprint pass' -ex run \
      -ex 'echo ardour-check-crash-stack:\n' -ex bt -ex 'echo ardour-check-crash-end\n' \
      --args env "${stage_env[@]}" /bin/sh "$lua_session" "$@" > "$log" 2>&1 || status=$?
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
rm -f "$log_conf"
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
# Ardour makes only the first 512 automatable parameters of a plug-in automatable and declines, with an "Ignored
# automation data" line, to read back the saved automation lists of the others: the plug-in offers no more.
ignored=$(grep -c 'Ignored automation data' "$work/reopen-all.log" || true)
if [[ "$ignored" != 0 ]]; then
  echo "Ardour declined the saved automation lists of $ignored controls while it reloaded the session"
  exit 1
fi

# The factory presets in Ardour's preset list, once each, as the plug-in's programs (the install step puts no VST3
# preset file beside them): one loads.
if [[ -d "$HOME/.vst3/presets" && -n "$(find "$HOME/.vst3/presets" -name '*.vstpreset' -print -quit)" ]]; then
  echo "the install step put VST3 preset files where hosts list them beside the programs"
  exit 1
fi
run_lua presets "$here/presets.lua" "$work/presets" "$plugin" "Dub Echo"
grep '^ardour-check:' "$work/presets.log" || true

# The programs in a fresh session: named after the factory presets, a MIDI program change loads the preset at its
# number, and the take after it plays; an effect type set alone brings its mix.
run_lua programs "$here/programs.lua" "$work/programs" "$work/export" "$plugin"
grep '^ardour-check:' "$work/programs.log" || true
timeout --kill-after=10 60 "$wavcheck" --tail 0.2 1.8 -50 "$work/export/programs.wav"
# A fresh instance's start-up sound, in a session of its own.
run_lua startup "$here/programs.lua" "$work/startup" "$work/export" "$plugin" startup
# The new instance's take after MIDI program 0 sounds as Ardour's program 0 (the first factory preset), not as
# the start-up sound a fresh instance plays.
timeout --kill-after=10 60 "$wavcheck" --tail 0.2 1.8 -50 --like "$work/export/programs.wav" \
  --unlike "$work/export/programs-startup.wav" "$work/export/programs-midi0.wav"

# The plug-in's MIDI output as Ardour receives it: a preset that echoes its notes, each note-on with one note-off on
# the key's channel.
run_lua midi-out "$here/midi-out.lua" "$work/midi-out" "$work/export" "$plugin"
grep '^ardour-check:' "$work/midi-out.log" || true

# What the plug-in leaves in Ardour's process: CYCLES adds and removes on a track and RELOADS reloads of its saved
# session, each figure the growth per cycle or reload of the process's resident size and of its heap in use (the
# heap probe, preloaded, tells the script). The same loops run with the baseline module, which shows Ardour the
# same parameters and holds nothing else, and with Ardour's own synth. Ardour keeps objects for every automatable
# control it made, after the insert is gone and across reloads: the baseline carries that share, so the plug-in's
# heap growth beyond the baseline's is what the plug-in leaves, and it is bounded. The resident sizes move by
# tens of KB a cycle and hundreds a reload from run to run with where freed memory lies, the heap in use by a few;
# the resident figures and the synth's stand beside them only.
cycles=20 reloads=4 bound_kb=50
synth="ACE Reasonable Synth" baseline="Zorvek Baseline"
stage_env=("LD_PRELOAD=$heap_probe")
run_lua cycles-synth "$here/cycles.lua" "$work/cycles-synth" "$synth" LV2 "$cycles" "$reloads"
run_lua cycles-baseline "$here/cycles.lua" "$work/cycles-baseline" "$baseline" VST3 "$cycles" "$reloads"
run_lua cycles-plugin "$here/cycles.lua" "$work/cycles-plugin" "$plugin" VST3 "$cycles" "$reloads"
stage_env=()
# The figure of WHAT ("cycles", "cycles-heap", "reloads", "reloads-heap") in a stage's log, in KB.
# Only the figure lines, which end in "a cycle" or "a reload": the stage's last line, "cycles done", is none.
figure() {
  awk -v what="$2" '$1 == "ardour-check:" && $2 == what && ($NF == "cycle" || $NF == "reload") { print $(NF - 3) }' \
    "$work/$1.log" | tail -n 1
}
over=0
for what in cycles reloads; do
  for measure in "$what" "$what-heap"; do
    ours=$(figure cycles-plugin "$measure") base=$(figure cycles-baseline "$measure")
    theirs=$(figure cycles-synth "$measure")
    [[ -n "$ours" && -n "$base" && -n "$theirs" ]] || { echo "no $measure figure in the cycle stages' logs"; exit 1; }
    beyond=$(awk -v a="$ours" -v b="$base" 'BEGIN { printf "%.1f", a - b }')
    [[ "$measure" == "$what" ]] && kind="resident" || kind="heap in use"
    echo "Ardour's process, $kind, per ${what%s}: $ours KB with the plug-in, $base KB with the baseline of as" \
      "many controls ($beyond KB beyond it), $theirs KB with Ardour's synth"
    if [[ "$measure" == "$what-heap" ]] && awk -v d="$beyond" -v b="$bound_kb" 'BEGIN { exit !(d > b) }'; then
      echo "the plug-in leaves more than $bound_kb KB of heap per ${what%s} beyond the baseline"
      over=1
    fi
  done
done
[[ "$over" == 0 ]] || exit 1

# The notes (A2, then A3 from 2 s) sound an octave below their keys; the windows skip each note's attack. The
# second note ends at 3.5 s and its release at once; the reverb's tail holds well above the export's dither.
timeout --kill-after=10 60 "$wavcheck" --min-rms-db -60 --note 0.2 1.4 110 --note 2.2 3.4 220 --tail 3.8 4.8 -70 \
  "$work/export/created.wav" "$work/export/reopened.wav"
