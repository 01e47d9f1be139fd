#!/usr/bin/env bash
# Installs the dependencies, builds in Release what the demo needs (the plug-in bundle with its DSP library, and
# the headless host; not the tests and benchmarks), installs the plug-in bundle for this user and
# renders a demo bass line through the installed plug-in to demo.wav.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/build.sh build zorvek3_vst3 zorvek3Processor zorvek_vst3host
./tools/install-bundle.sh build "$HOME/.vst3"
# Four bars of the built-in 16-step line (accents and slides) through the Tape drive, a reverb and a delay,
# with the filter opened during the second bar.
./build/tools/vst3host/zorvek_vst3host \
  --plugin "$HOME/.vst3/zorvek3_vst3.vst3" --out demo.wav --rate 44100 --block 512 --bars 4 --tempo 126 \
  --set "Drive Type=1" --set "Drive Mix=0.7" --set "Drive=0.5" \
  --set "Effects On=1" --set "#1551=0.0588" --set "FX1 Mix=0.3" --set "#2075=0.1176" --set "FX2 Mix=0.25" \
  --set "Resonance=0.75" --set "Env Mod=0.6" --set "Decay=0.4" \
  --automate "Cutoff@1.9=0.7" --automate "Cutoff@5.7=0.35"
