#!/usr/bin/env bash
# A seeded render with program changes repeats in any process: three processes, each with a fresh data folder,
# play one MIDI file of eighth notes that changes every second between presets with chorus and reverb (Frozen
# Drone, Warm Chorus, Pluck Chamber and back), rendered offline and by the host that waits for each program,
# at blocks of 512 and 128, and offline with the first effect's type automated between delay, tape echo and
# octaver delay; every file of a way is the first one, byte for byte.
# Usage: seeded_programs.sh WORKDIR HOST_PROGRAM BUNDLE
set -euo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# 120 beats a minute, 96 ticks a beat: an eighth is 48 ticks, each note held 40 of them.
/usr/bin/python3 - take.mid <<'PY'
import struct, sys
programs = [9, 32, 16, 9, 32, 16, 9]  # Frozen Drone, Warm Chorus, Pluck Chamber, ...
track = b""
for segment, program in enumerate(programs):
    track += bytes([0 if segment == 0 else 8, 0xC0, program])
    for eighth in range(4):
        note = 43 + (segment + eighth) % 5
        track += bytes([0 if eighth == 0 else 8, 0x90, note, 100, 40, 0x80, note, 0])
track += b"\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)
PY
export ZORVEK_RANDOM_SEED=7
failed=0
automation=()
for at in 1.2 2.2 3.2 4.2 5.2 6.2; do
  automation+=(--automate "FX1 Effect Type@$at=$(case $at in 1.2|4.2) echo 0.1176471 ;; 2.2|5.2) echo 0.1764706 ;; *) echo 0.2352941 ;; esac)")
done
for way in offline waiting automated; do
  for block in 512 128; do
    [ "$way" = automated ] && [ "$block" = 128 ] && continue
    pace=()
    [ "$way" = offline ] && pace=(--offline)
    [ "$way" = automated ] && pace=(--offline "${automation[@]}")
    for run in 1 2 3; do
      data="$work/data-$way-$block-$run"
      mkdir -p "$data"
      ZORVEK_PROGRAMDATA="$data" "$host" --plugin "$bundle" --midi take.mid --seconds 7.5 --block "$block" \
        "${pace[@]}" --out "$way-$block-$run.wav" > "$way-$block-$run.txt"
    done
    grep -q 'peak -[1-5]\?[0-9]\.[0-9] dBFS' "$way-$block-1.txt" ||
      { echo "$way at blocks of $block: the render is silent: $(cat "$way-$block-1.txt")"; failed=1; }
    for run in 2 3; do
      cmp -s "$way-$block-1.wav" "$way-$block-$run.wav" ||
        { echo "$way at blocks of $block: process $run renders another file than process 1"; failed=1; }
    done
  done
done
[ "$failed" = 0 ] && echo "three processes render the same file offline, waiting and automated"
exit "$failed"
