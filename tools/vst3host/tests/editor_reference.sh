#!/usr/bin/env bash
# The installed bundle's editor pictured page by page at scale 1 and 2 and compared with the reference pictures
# beside this script, pixel by pixel within a tolerance; with --regenerate the pictures replace the references.
# Usage: editor_reference.sh [--regenerate] WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM REFERENCE_DIR
set -euo pipefail
regenerate=0
if [[ "${1:-}" == "--regenerate" ]]; then regenerate=1; shift; fi
work="$1" install="$2" build="$3" host="$4" reference="$5"
rm -rf "$work" && mkdir -p "$work/pictures"
"$install" "$build" "$work/installed" > /dev/null
bundle="$work/installed/zorvek3_vst3.vst3"
export DISPLAY=":65535"
unset WAYLAND_DISPLAY
picture() { # NAME SCALE [PAGE]
  local args=(--plugin "$bundle" --editor-png "$work/pictures/$1@${2}x.png" --scale "$2")
  [[ -z "${3:-}" ]] || args+=(--page "$3")
  "$host" "${args[@]}" > /dev/null 2> "$work/host.log" || { grep -v "^ALSA" "$work/host.log"; echo "picturing $1 at scale $2 failed"; exit 1; }
}
prefs="$bundle/Contents/resources/tmp/plugin.pref.xml"
# A first start: the panel under the tutorials' invitation.
for scale in 1 2; do
  rm -f "$prefs"
  picture Welcome "$scale"
done
# A returning user: the whole panel, the four effect slots' pages (hidden behind the drive page), the tutorials
# list, the sequencer page and its "More" panel, the about box and the preset browser.
mkdir -p "$(dirname "$prefs")"
printf '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>\n\t<guiStr name="StartTutoOnLaunch" value="0.000000"/>\n\t<guiStr name="StartNewsTuto" value="1.000000"/>\n</rootnode>\n' > "$prefs"
for scale in 1 2; do
  picture Panel "$scale"
  for page in FX1Section FX2Section FX3Section FX4Section SequencerPage SeqMorePanel TutorialsPage AboutPanel BrowserPage; do
    picture "$page" "$scale" "$page"
  done
done
if [[ $regenerate -eq 1 ]]; then
  rm -f "$reference"/*.png
  cp "$work"/pictures/*.png "$reference"/
  echo "the reference pictures in $reference were regenerated: look at each before committing them"
  exit 0
fi
/usr/bin/python3 - "$work/pictures" "$reference" <<'PY'
import os, sys
from PIL import Image, ImageChops
pictures, reference = sys.argv[1], sys.argv[2]
# A pixel differs when one of its channels moves by more than this; a picture fails when more than this share of
# its pixels differ (font rasterising may move an edge pixel, a changed control moves many).
channel_tolerance, share_tolerance = 16, 0.002
# Areas left out, in 1x pixels: the about box's build stamp changes with every build.
ignored = {"AboutPanel": [(140, 176, 440, 200)]}
names = sorted(os.listdir(pictures))
missing = sorted(set(names) ^ set(n for n in os.listdir(reference) if n.endswith(".png")))
failures = ["no picture or no reference for " + n for n in missing]
for name in names:
    if name in missing:
        continue
    now = Image.open(os.path.join(pictures, name)).convert("RGB")
    then = Image.open(os.path.join(reference, name)).convert("RGB")
    if now.size != then.size:
        failures.append(f"{name}: size {now.size}, reference {then.size}")
        continue
    mask = ImageChops.difference(now, then).point(lambda v: 255 if v > channel_tolerance else 0).convert("L")
    scale = 2 if "@2x" in name else 1
    for box in ignored.get(name.split("@")[0], []):
        mask.paste(0, tuple(v * scale for v in box))
    differing = mask.histogram()[255]
    if differing > share_tolerance * now.size[0] * now.size[1]:
        failures.append(f"{name}: {differing} pixels differ, within {mask.getbbox()}")
if failures:
    print("\n".join(failures))
    print(f"The new pictures are in {pictures}. If the change is meant, regenerate the references with "
          "'cmake --build build --target editor_png_regenerate', look at them and commit them.")
    sys.exit(1)
print(f"{len(names)} pictures match their references")
PY
