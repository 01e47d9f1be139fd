#!/usr/bin/env bash
# What the program writes to and reads from, as a user names it: a FIFO given as the WAV, the state or the
# editor's picture stays a FIFO and its reader gets the whole file; a symbolic link stays a link and the file it names is
# written; a folder is refused and left as it was (a picture onto one exits 1,
# as every refused write); sixteen renders to one path at once all succeed and leave one
# WAV file and no temporary one; a device, a FIFO or a folder given as the MIDI file or the state is refused
# before anything is read.
# Usage: output_targets.sh WORKDIR HOST_PROGRAM BUNDLE
set -uo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
run=(--plugin "$bundle" --bars 1)
failed=0
fail() { echo "$1"; failed=1; }
# A WAV file whose header agrees with its length and that holds sound.
valid_wav() {
    /usr/bin/python3 - "$1" <<'PY'
import sys, wave, os
with wave.open(sys.argv[1]) as w:
    frames = w.getnframes()
    assert frames > 44100 and w.getnchannels() == 2 and w.getsampwidth() == 3, (frames, w.getnchannels())
    assert 44 + frames * 6 <= os.path.getsize(sys.argv[1]), "the header claims more than the file holds"
PY
}

# Waits for a FIFO's reader; one whose FIFO was replaced would wait for a writer forever, so it is ended.
reap() {
    local fifo="$1" pid="$2"
    [ -p "$fifo" ] || { kill "$pid" 2> /dev/null; fail "$fifo was replaced"; }
    wait "$pid" 2> /dev/null
}

# A FIFO as the WAV and as the state: read by a reader of its own while the program writes.
mkfifo out.fifo state.fifo
cat out.fifo > from-fifo.wav &
reader=$!
cat state.fifo > from-fifo.state &
stateReader=$!
timeout 120 "$host" "${run[@]}" --out out.fifo --save-state state.fifo > stdout 2> stderr || fail "writing FIFOs failed: $(cat stderr)"
reap out.fifo "$reader"
reap state.fifo "$stateReader"
valid_wav from-fifo.wav || fail "the FIFO's reader got no whole WAV file"
[ -s from-fifo.state ] || fail "the state's FIFO got nothing"

# Symbolic links, one to a file not there yet: the links stay, the files they name are written.
ln -s real.wav link.wav
echo old > real.state
ln -s real.state link.state
"$host" "${run[@]}" --out link.wav --save-state link.state > stdout 2> stderr || fail "writing links failed: $(cat stderr)"
[ -L link.wav ] && [ -L link.state ] || fail "a link was replaced"
valid_wav real.wav || fail "the link's target holds no WAV file"
cmp -s real.state from-fifo.state || fail "the state written through the link differs from the one the FIFO got"

# The editor's picture through a link and into a FIFO.
ln -s real.png link.png
"$host" --plugin "$bundle" --editor-png link.png > stdout 2> stderr || fail "picturing through a link failed: $(cat stderr)"
mkfifo picture.fifo
cat picture.fifo > from-fifo.png &
reader=$!
timeout 120 "$host" --plugin "$bundle" --editor-png picture.fifo > stdout 2> stderr || fail "picturing into a FIFO failed: $(cat stderr)"
reap picture.fifo "$reader"
[ -L link.png ] || fail "the picture replaced a link"
/usr/bin/python3 -c 'import sys; from PIL import Image; [Image.open(n).verify() for n in sys.argv[1:]]' real.png from-fifo.png ||
    fail "no whole picture through the link or the FIFO"

# A folder as the WAV or the state: refused, left as it was.
mkdir folder.wav folder.state
if "$host" "${run[@]}" --out folder.wav > stdout 2> stderr || ! grep -q "Cannot write folder.wav: it is a folder" stderr; then
    fail "a folder as the WAV: $(cat stderr)"
fi
if "$host" "${run[@]}" --out ok.wav --save-state folder.state > stdout 2> stderr || ! grep -q "it is a folder" stderr; then
    fail "a folder as the state: $(cat stderr)"
fi
# A folder as the picture: refused as every other write, exit 1, and no "Wrote" line.
mkdir folder.png
"$host" --plugin "$bundle" --editor-png folder.png > stdout 2> stderr
status=$?
if [ "$status" -ne 1 ] || ! grep -q "cannot write folder.png" stderr || grep -q Wrote stdout; then
    fail "a folder as the picture: exit $status, $(cat stdout stderr)"
fi
[ -d folder.wav ] && [ -z "$(ls -A folder.wav)" ] && [ -d folder.state ] && [ -d folder.png ] &&
    [ -z "$(ls -A folder.png)" ] || fail "a folder was changed"

# Sixteen renders to one path at once.
pids=()
for i in $(seq 16); do
    "$host" "${run[@]}" --out shared.wav > "shared-$i.out" 2>&1 &
    pids+=($!)
done
ok=0
for pid in "${pids[@]}"; do wait "$pid" && ok=$((ok + 1)); done
[ "$ok" -eq 16 ] || fail "$((16 - ok)) of 16 renders to one path failed: $(cat shared-*.out | grep -v Wrote | head -3)"
valid_wav shared.wav || fail "the shared path holds no whole WAV file"

# Inputs that are no regular file: refused at once, before anything is read (a reader of /dev/zero never ends).
mkfifo in.fifo
for input in /dev/zero in.fifo folder.state; do
    for option in --midi --load-state; do
        timeout 60 "$host" "${run[@]}" --out in.wav "$option" "$input" > stdout 2> stderr
        status=$?
        if [ "$status" -eq 0 ] || ! grep -q "not a regular file" stderr; then
            fail "$option $input: exit $status, stderr: $(cat stderr)"
        fi
    done
done
[ -e in.wav ] && fail "a refused input left a WAV file"

leftovers=$(ls -A | grep -E '\.tmp[0-9]+-[0-9]+$|\.part$' || true)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
[ "$failed" -eq 0 ] && echo "every target was written as it is, and every input that is no file refused"
exit "$failed"
