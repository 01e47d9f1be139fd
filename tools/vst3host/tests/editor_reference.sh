#!/usr/bin/env bash
# The installed bundle's editor pictured page by page at its 100 % size (and the whole panel at 200 %) at scale 1
# and 2, compared with the reference pictures beside this script, pixel by pixel within a tolerance; with
# --regenerate the pictures replace the references.
# Usage: editor_reference.sh [--regenerate] WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM REFERENCE_DIR
set -euo pipefail
regenerate=0
if [[ "${1:-}" == "--regenerate" ]]; then regenerate=1; shift; fi
work="$1" install="$2" build="$3" host="$4" reference="$5"
rm -rf "$work" && mkdir -p "$work/pictures"
# Its libraries are links to the build's (tools/install-bundle.sh), which nothing here writes.
ZORVEK_INSTALL_LINKS=1 "$install" "$build" "$work/installed" > /dev/null
bundle="$work/installed/zorvek3_vst3.vst3"
export DISPLAY=":65535"
unset WAYLAND_DISPLAY
picture() { # NAME SCALE [PAGE]
  local args=(--plugin "$bundle" --editor-png "$work/pictures/$1@${2}x.png" --scale "$2")
  [[ -z "${3:-}" ]] || args+=(--page "$3")
  "$host" "${args[@]}" > /dev/null 2> "$work/host.log" || { grep -v "^ALSA" "$work/host.log"; echo "picturing $1 at scale $2 failed"; exit 1; }
}
# A data folder of its own, which holds the preferences.
export ZORVEK_PROGRAMDATA="$work/data"
prefs="$ZORVEK_PROGRAMDATA/Velmora/tmp/plugin.pref.xml"
mkdir -p "$(dirname "$prefs")"
# The "GUI Size" value of a resolution (one item per resolution, in order), empty when there is none of that name.
size_value() {
  /usr/bin/python3 - "$bundle/Contents/resources/gui_xml/zorvek3-resolutions.xml" "$1" <<'PY'
import sys, xml.etree.ElementTree as E
names = [r.get("name") for r in E.parse(sys.argv[1]).findall(".//r")]
print(f"{names.index(sys.argv[2]) / (len(names) - 1):f}" if sys.argv[2] in names and len(names) > 1 else "")
PY
}
# The stored preferences: the GUI size, and for a returning user the tutorials' invitation already seen.
stored() { # SIZE first|returning
  {
    printf '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>\n\t<param name="GUI Size" value="%s"/>\n' "$(size_value "$1")"
    [[ "$2" == first ]] || printf '\t<guiStr name="StartTutoOnLaunch" value="0.000000"/>\n\t<guiStr name="StartNewsTuto" value="1.000000"/>\n'
    printf '</rootnode>\n'
  } > "$prefs"
}
# A first start: the panel under the tutorials' invitation.
for scale in 1 2; do
  stored 100% first
  picture Welcome "$scale"
done
# A returning user: the whole panel, the four effect slots' pages (hidden behind the drive page), the sequencer
# page and its "More" panel, the modulation page, the voice's, the drive's, the first slot's and the modulation
# slots' "More" panels, the tutorials list, the about box and the preset browser; and the whole panel at the
# largest size.
for scale in 1 2; do
  stored 100% returning
  picture Panel "$scale"
  for page in FX1Section FX2Section FX3Section FX4Section SequencerPage SeqMorePanel ModulationPage VoiceDetails DriveDetails FX1Details ModSlotsDetails TutorialsPage AboutPanel BrowserPage; do
    picture "$page" "$scale" "$page"
  done
  if [[ -n "$(size_value 200%)" ]]; then
    stored 200% returning
    picture Panel200 "$scale"
  fi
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
