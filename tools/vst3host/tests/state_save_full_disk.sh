#!/usr/bin/env bash
# A state saved over an existing file on a full disk: the program says so and exits with an error, and the
# old file keeps its bytes. The disk is a small tmpfs, filled up; skipped (exit 77) where it cannot be mounted.
# Usage: state_save_full_disk.sh WORKDIR HOST_PROGRAM BUNDLE
set -uo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work/disk"
mount -t tmpfs -o size=64k tmpfs "$work/disk" 2>/dev/null || { echo "cannot mount a small file system here"; exit 77; }
trap 'umount -l "$work/disk"' EXIT
printf 'old state' > "$work/disk/project.state"
dd if=/dev/zero of="$work/disk/filler" bs=4k 2>/dev/null
"$host" --plugin "$bundle" --bars 1 --out "$work/out.wav" --save-state "$work/disk/project.state" \
    > "$work/stdout" 2> "$work/stderr"
status=$?
[ "$status" -ne 0 ] || { echo "the save on a full disk exited 0"; exit 1; }
grep -q "Cannot save the plug-in's state" "$work/stderr" || { echo "no message:"; cat "$work/stderr"; exit 1; }
[ "$(cat "$work/disk/project.state")" = "old state" ] || { echo "the old state file was changed"; exit 1; }
echo "the failed save kept the old file: $(cat "$work/stderr")"
