#!/usr/bin/env bash
# A plain start is quiet: the installed bundle renders run.sh's demo through the headless host, on a fresh data
# folder and again on the one that start left, with every log category at its default level (warning) written
# to files; no line of the plug-in's log is a warning or an error, and nothing reaches the standard error.
# Usage: quiet_start.sh WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM RUN_SCRIPT
set -euo pipefail
work="$1" install="$2" build="$3" host="$4" run="$5"
rm -rf "$work" && mkdir -p "$work/home" && cd "$work"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY
# Its libraries are links to the build's (tools/install-bundle.sh), which nothing here writes.
ZORVEK_INSTALL_LINKS=1 "$install" "$build" "$HOME/.vst3" > /dev/null
bundle="$HOME/.vst3/zorvek3_vst3.vst3"
# Each instance (the host probes one before the real one) reopens the log; rotation keeps every instance's file.
# A file of its own in the installed folder, never one linked to the build's.
rm -f "$bundle/Contents/x86_64-linux/log.conf"
printf 'OutputFile %s/start.log\nExtendedFilename 0\nLogRotate 50\n' "$work" > "$bundle/Contents/x86_64-linux/log.conf"
# The demo's own arguments, from run.sh, with this build's host and this folder's output.
mapfile -t demo < <(sed -n '/^\.\/build\/tools\/vst3host\/zorvek_vst3host/,/^[^ ]/p' "$run" | sed 's/\\$//' |
  xargs -n1 printf '%s\n' | tail -n +2)
[[ ${#demo[@]} -gt 4 ]] || { echo "no demo command found in $run"; exit 1; }
demo=("${demo[@]//\$HOME/$HOME}")
for take in fresh again; do
  "$host" "${demo[@]/demo.wav/$take.wav}" > "$take.out" 2> "$take.err" || true
  grep -q 'Wrote .*peak' "$take.out" || { echo "the $take start rendered nothing:"; cat "$take.out" "$take.err"; exit 1; }
  if [[ -s "$take.err" ]]; then
    echo "the $take start printed to the standard error:"; cat "$take.err"; exit 1
  fi
done
ls start_[0-9]*.log > /dev/null || { echo "the plug-in wrote no log"; exit 1; }
# A line is "| time | thread | category | level | message".
if awk -F'|' '/^\|/ { level = $5; gsub(/ /, "", level); if (level ~ /^(warning|error|except|assert)$/) { print; bad = 1 } }
    END { exit bad ? 0 : 1 }' start_[0-9]*.log; then
  echo "a plain start logged the lines above"
  exit 1
fi
echo "a plain start, fresh and again, logged no warning or error"
