#!/usr/bin/env bash
# An editor check leaves the bundle it tests as it found it: no file written, changed or removed, no folder
# made. It runs over a copy of the built bundle, as installed, and the copy's listing and checksums are
# compared before and after.
#   bundle_unwritten.sh WORK WITH_DISPLAY STATE BUNDLE PROGRAM [ARGS...]   (PROGRAM runs as PROGRAM COPY ARGS...)
set -euo pipefail
work="${1:?work folder}"
with_display="${2:?with-display.sh}"
state="${3:?display state}"
bundle="${4:?bundle}"
bundle="${bundle%/}"
shift 4
program="${1:?program}"
shift

rm -rf "$work"
mkdir -p "$work"
copy="$work/$(basename "$bundle")"
mkdir -p "$copy/Contents"
for entry in "$bundle"/Contents/*; do
  name="$(basename "$entry")"
  case "$name" in
    x86_64-linux | vstpresets) ln -s "$entry" "$copy/Contents/$name" ;;
    *) cp -R "$entry" "$copy/Contents/$name" ;;
  esac
done
# What an earlier version wrote into the bundle is not part of an installation.
rm -rf "$copy/Contents/resources/tmp" "$copy/Contents/preset/db.db3" "$copy/Contents/preset/db.db3-wal" \
  "$copy/Contents/preset/db.db3-shm"

listing() {
  (cd "$copy" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
}
listing >"$work/before.txt"
status=0
"$with_display" "$state" "$program" "$copy" "$@" || status=$?
listing >"$work/after.txt"
if ! diff -u "$work/before.txt" "$work/after.txt"; then
  echo "FAIL: the check wrote into the bundle it tested" >&2
  exit 1
fi
exit "$status"
