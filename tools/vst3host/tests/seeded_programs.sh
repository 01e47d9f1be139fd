#!/usr/bin/env bash
# A seeded render with program changes repeats in any process. Offline (each process with a fresh data folder)
# a MIDI file of eighth notes that changes every second between presets with chorus and reverb (Frozen Drone,
# Warm Chorus, Pluck Chamber and back) at blocks of 512 and 128, and at blocks of 512 with the first effect's
# type automated between delay, tape echo and octaver delay: every file of a way is the first one, byte for
# byte. A file whose presets build no effect line memory (Deep Sine Sub, Square Acid, Transistor Bite, Init)
# rendered in real time by eight processes at once, and at the host's default pace by three: every file is the
# first one, and the offline, default and real-time renders are the same file. That take starts with two seconds of
# rest: a process's first instance reads the programs for real time once it has started.
# Usage: seeded_programs.sh WORKDIR HOST_PROGRAM BUNDLE
set -euo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# 120 beats a minute, 96 ticks a beat: an eighth is 48 ticks, each note held 40 of them; the program change on
# the tick of the segment's first note. write_take FILE PROGRAMS [LEAD]: LEAD eighths of rest first.
write_take() {
  /usr/bin/python3 - "$@" <<'PY'
import struct, sys
path, programs = sys.argv[1], [int(p) for p in sys.argv[2].split(",")]
lead = 48 * int(sys.argv[3]) if len(sys.argv) > 3 else 0
track = b""
for segment, program in enumerate(programs):
    delta = 8 if segment else lead
    track += (bytes([0x80 | delta >> 7, delta & 0x7F]) if delta > 127 else bytes([delta])) + bytes([0xC0, program])
    for eighth in range(4):
        note = 43 + (segment + eighth) % 5
        track += bytes([0 if eighth == 0 else 8, 0x90, note, 100, 40, 0x80, note, 0])
track += b"\x00\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)
PY
}
write_take take.mid 9,32,16,9,32,16,9
write_take plain.mid 4,23,29,11,4,23,29 8
export ZORVEK_RANDOM_SEED=7
failed=0
automation=()
for at in 1.2 2.2 3.2 4.2 5.2 6.2; do
  automation+=(--automate "FX1 Effect Type@$at=$(case $at in 1.2|4.2) echo 0.1176471 ;; 2.2|5.2) echo 0.1764706 ;; *) echo 0.2352941 ;; esac)")
done
# render WAY BLOCK RUN FILE PACE...: one process with a data folder of its own.
render() {
  local way="$1" block="$2" run="$3" take="$4"
  shift 4
  local data="$work/data-$way-$block-$run"
  mkdir -p "$data"
  local seconds=7.5
  [ "$take" = plain.mid ] && seconds=9.5
  ZORVEK_PROGRAMDATA="$data" "$host" --plugin "$bundle" --midi "$take" --seconds "$seconds" --block "$block" "$@" \
    --out "$way-$block-$run.wav" > "$way-$block-$run.txt"
}
# same WAY BLOCK RUNS: every run's file is the first one, which is not silent.
same() {
  local way="$1" block="$2" runs="$3"
  grep -q 'peak -[1-5]\?[0-9]\.[0-9] dBFS' "$way-$block-1.txt" ||
    { echo "$way at blocks of $block: the render is silent: $(cat "$way-$block-1.txt")"; failed=1; }
  for run in $(seq 2 "$runs"); do
    cmp -s "$way-$block-1.wav" "$way-$block-$run.wav" ||
      { echo "$way at blocks of $block: process $run renders another file than process 1"; failed=1; }
  done
}
for block in 512 128; do
  for run in 1 2 3; do render offline "$block" "$run" take.mid --offline; done
  same offline "$block" 3
done
for run in 1 2 3; do render automated 512 "$run" take.mid --offline "${automation[@]}"; done
same automated 512 3
for block in 512 128; do
  for run in 1 2 3; do render plain-offline "$block" "$run" plain.mid --offline; done
  for run in 1 2 3; do render plain-default "$block" "$run" plain.mid; done
  pids=()
  for run in $(seq 1 8); do
    render plain-realtime "$block" "$run" plain.mid --realtime &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || { echo "a real-time render at blocks of $block failed"; failed=1; }; done
  same plain-offline "$block" 3
  same plain-default "$block" 3
  same plain-realtime "$block" 8
  for way in plain-default plain-realtime; do
    cmp -s "plain-offline-$block-1.wav" "$way-$block-1.wav" ||
      { echo "at blocks of $block, $way renders another file than offline"; failed=1; }
  done
done
[ "$failed" = 0 ] && echo "every process renders the same file offline, automated, at the default pace and in real time"
exit "$failed"
