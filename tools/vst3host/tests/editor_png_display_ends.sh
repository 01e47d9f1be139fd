#!/usr/bin/env bash
# The editor pictured while a display server named in DISPLAY runs and is ended during the picture: the picture
# is written (exit 0) and has the size of one made without any display.
# Usage: editor_png_display_ends.sh WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM
set -euo pipefail
work="$1" install="$2" build="$3" host="$4"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
ZORVEK_INSTALL_LINKS=1 "$install" "$build" "$work/installed" > /dev/null
bundle="$work/installed/zorvek3_vst3.vst3"
export ZORVEK_PROGRAMDATA="$work/data"
unset WAYLAND_DISPLAY
DISPLAY=":65535" "$host" --plugin "$bundle" --editor-png none.png > /dev/null
size() { /usr/bin/python3 -c 'import sys, struct; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
expected="$(size none.png)"
for run in 1 2 3; do
  # A server of its own on a free display number, ended 0.1 to 0.3 s into the picture.
  number=$((200 + RANDOM % 500))
  while [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1400x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do [[ -e "/tmp/.X11-unix/X$number" ]] && break; sleep 0.05; done
  DISPLAY=":$number" "$host" --plugin "$bundle" --editor-png "run$run.png" > /dev/null 2> "$work/host$run.log" &
  picture=$!
  sleep "0.$((1 + run % 3))"
  kill "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  if ! wait "$picture"; then
    grep -v "^ALSA" "$work/host$run.log" || true
    echo "run $run: the picture failed when the display server ended"; exit 1
  fi
  got="$(size "run$run.png")"
  [[ "$got" == "$expected" ]] || { echo "run $run: a picture of $got, without a display $expected"; exit 1; }
done
echo "pictured with a vanishing display at the display-less size $expected"
