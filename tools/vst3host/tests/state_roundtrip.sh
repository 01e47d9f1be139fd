#!/usr/bin/env bash
# A project saved and reopened plays the same audio, sample for sample: one run plays with edited parameters
# and saves the plug-in's state; a second run, in a fresh process, restores that state and plays the same
# line. Random sources are seeded (ZORVEK_RANDOM_SEED) so both runs draw the same numbers.
# Usage: state_roundtrip.sh WORKDIR HOST_PROGRAM BUNDLE
set -euo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export ZORVEK_RANDOM_SEED=7
common=(--plugin "$bundle" --bars 2 --rate 44100 --block 512)
edits=(--set "Cutoff=0.35" --set "Resonance=0.8" --set "Env Mod=0.7" --set "Decay=0.3" --set "Drive Type=1"
       --set "Drive Mix=0.6" --set "Drive=0.5")
"$host" "${common[@]}" "${edits[@]}" --out edited.wav --save-state project.state > /dev/null
"$host" "${common[@]}" "${edits[@]}" --out edited-again.wav > /dev/null
"$host" "${common[@]}" --load-state project.state --out restored.wav > /dev/null
"$host" "${common[@]}" --out default.wav > /dev/null
cmp -s edited.wav edited-again.wav || { echo "two seeded runs differ: the render is not repeatable"; exit 1; }
cmp -s default.wav edited.wav && { echo "the edits did not change the sound"; exit 1; }
cmp edited.wav restored.wav || { echo "the restored project plays differently"; exit 1; }
echo "restored project plays sample for sample the same"
