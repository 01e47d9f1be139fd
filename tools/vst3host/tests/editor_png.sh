#!/usr/bin/env bash
# The installed bundle's editor pictured without a display: a PNG of the GUI's size at scale 1, twice as wide
# and high at scale 2, not of one colour; a page by its component name, also one that another page hides; at
# stored smaller sizes the whole panel, scaled; and with a broken GUI description the error screen is written
# and the program exits 1.
# Usage: editor_png.sh WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM
set -euo pipefail
work="$1" install="$2" build="$3" host="$4"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# Its libraries are links to the build's (tools/install-bundle.sh), which nothing here writes.
ZORVEK_INSTALL_LINKS=1 "$install" "$build" "$work/installed" > /dev/null
bundle="$work/installed/zorvek3_vst3.vst3"
# A data folder of its own, which holds the preferences.
export ZORVEK_PROGRAMDATA="$work/data"
prefs="$ZORVEK_PROGRAMDATA/Velmora/tmp/plugin.pref.xml"
# No display: JUCE would fall back to ":0" without one named, so name one that does not exist.
export DISPLAY=":65535"
unset WAYLAND_DISPLAY
"$host" --plugin "$bundle" --editor-png one.png > /dev/null
"$host" --plugin "$bundle" --editor-png two.png --scale 2 > /dev/null
"$host" --plugin "$bundle" --editor-png voice.png --page VoiceSection > /dev/null
"$host" --plugin "$bundle" --editor-png effect.png --page FX1Section > /dev/null
if "$host" --plugin "$bundle" --editor-png none.png --page NoSuchPage > /dev/null 2>&1; then
  echo "an unknown page must fail"; exit 1
fi
# Opened with a stored smaller "GUI Size" (its first and second items, one per resolution): the whole panel in the
# smaller picture.
sizes=$(/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; print(len(E.parse(sys.argv[1]).findall(".//r")))' \
  "$bundle/Contents/resources/gui_xml/zorvek3-resolutions.xml")
stored() {
  mkdir -p "$(dirname "$prefs")"
  printf '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>\n\t<param name="GUI Size" value="%s"/>\n</rootnode>\n' \
    "$1" > "$prefs"
}
stored 0.000000 && "$host" --plugin "$bundle" --editor-png small70.png > /dev/null
stored "$(/usr/bin/python3 -c "print(f'{1 / ($sizes - 1):f}')")" && "$host" --plugin "$bundle" --editor-png small85.png > /dev/null
rm -f "$prefs"
/usr/bin/python3 - <<'PY'
from PIL import Image
one, two, voice, effect = (Image.open(n).convert("RGB") for n in ("one.png", "two.png", "voice.png", "effect.png"))
assert one.size[0] > 100 and one.size[1] > 100, one.size
assert two.size == (2 * one.size[0], 2 * one.size[1]), (one.size, two.size)
assert len(set(one.getdata())) > 4, "the picture is of one colour"
assert voice.size[0] < one.size[0] and voice.size[1] < one.size[1], voice.size
# An effect slot's page, hidden behind the drive page, is pictured too.
# At the 1200 x 760 size the page is 540 x 190; without a stored size the editor has its largest one.
factor = one.size[0] / 1200
assert effect.size == (round(540 * factor), round(190 * factor)) and len(set(effect.getdata())) > 4, effect.size
from PIL import ImageChops, ImageStat
previous = one.size
for name in ("small85.png", "small70.png"):
    small = Image.open(name).convert("RGB")
    assert small.size[0] < previous[0] and small.size[1] < previous[1], (name, small.size)
    previous = small.size
    # The full picture shrunk to the smaller size looks like it: a panel cut off at its unscaled size does not.
    difference = ImageStat.Stat(ImageChops.difference(one.resize(small.size, Image.BILINEAR), small)).mean
    assert max(difference) < 5.0, (name, difference)
PY
# A GUI description that does not parse: the error screen, exit 1.
printf '<gui><components>' > "$bundle/Contents/resources/zorvek3_vst3_gui.xml"
set +e
"$host" --plugin "$bundle" --editor-png broken.png > /dev/null 2>&1
status=$?
set -e
[[ $status -eq 1 ]] || { echo "a broken GUI must exit 1, not $status"; exit 1; }
[[ -s broken.png ]] || { echo "the error screen was not written"; exit 1; }
echo "the editor is pictured at scale 1 and 2, by page, at stored smaller sizes, and as the error screen of a broken GUI"
