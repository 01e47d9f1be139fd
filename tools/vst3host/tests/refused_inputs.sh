#!/usr/bin/env bash
# What the program refuses before it plays, with a message and an error exit, writing neither the WAV file nor
# its temporary file: a length no WAV file holds, a MIDI file whose note lies beyond that, numbers of bars,
# block samples, sample rates, tempos, parameter values and automation times out of range, and damaged states.
# Usage: refused_inputs.sh WORKDIR HOST_PROGRAM BUNDLE
set -uo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$host" --plugin "$bundle" --bars 1 --out good.wav --save-state good.state > /dev/null || { echo "a plain run failed"; exit 1; }
size=$(stat -c %s good.state)
head -c 1 good.state > one.state
head -c $((size / 2)) good.state > half.state
# One note at tick 0x0FFFFFFF, one tick a quarter note.
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x01MTrk\x00\x00\x00\x0f\xff\xff\xff\x7f\x90\x24\x64\x01\x80\x24\x00\x00\xff\x2f\x00' > far.mid

failed=0
expect_refused() {
    local what="$1" message="$2"
    shift 2
    rm -f out.wav .out.wav.tmp*
    "$host" --plugin "$bundle" --out out.wav "$@" > stdout 2> stderr
    local status=$?
    if [ "$status" -eq 0 ] || ! grep -q -e "$message" stderr || [ -e out.wav ] || compgen -G ".out.wav.tmp*" > /dev/null; then
        echo "$what: exit $status, stderr: $(cat stderr)"
        failed=1
    fi
}
expect_refused "97392 seconds" "longer than a WAV file" --seconds 97392
expect_refused "2147483647 bars" "--bars takes a whole number from 1 to 100000" --bars 2147483647
expect_refused "100000 bars" "--bars 100000 at 120 BPM is longer than a WAV file" --bars 100000
expect_refused "a block of 2147483647" "--block takes a whole number from 1 to 65536" --block 2147483647
expect_refused "a rate of 1 Hz" "--rate takes a whole number from 44100 to 384000" --rate 1
expect_refused "a rate of 96k" "--rate takes a whole number from 44100 to 384000" --rate 96k
for tempo in inf 1e308 nan 0 -5 1000 120x; do
  expect_refused "a tempo of $tempo" "--tempo takes a number of beats per minute from 1 to 999" --bars 1 --tempo "$tempo"
done
for value in 1e30 -0.5 1.01; do
  expect_refused "Cutoff at $value" "--set takes a normalised value from 0 to 1" --bars 1 --set "Cutoff=$value"
done
expect_refused "an automation to 2" "--automate takes a normalised value from 0 to 1" --bars 1 --automate "Cutoff@0.1=2"
for at in 1e300 86400.5; do
  expect_refused "an automation at $at s" "--automate takes a time from 0 to 86400 seconds" --bars 1 --automate "Cutoff@$at=1"
done
expect_refused "a MIDI note a day away" "longer than a WAV file" --midi far.mid
expect_refused "one byte of a state" "Cannot load the state file one.state: the state is damaged" --load-state one.state
expect_refused "half a state" "Cannot load the state file half.state: the state is cut short" --load-state half.state
[ "$failed" -eq 0 ] && echo "every input was refused with its message"
exit "$failed"
