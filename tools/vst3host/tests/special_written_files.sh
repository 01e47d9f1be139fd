#!/usr/bin/env bash
# A FIFO, a device (a link to /dev/zero) or a folder in place of a file the plug-in writes or appends to in its
# data folder (the preferences, a playlist's file, a tag's file, the damaged database's check marker, the
# database's journal and write-ahead log): a start with the parameter list, an editor's opening (its picture) and
# a render that saves the state each end as a plain run does, never waiting on it, and the special file stays as
# it was (the damaged database's rebuild clears its marker's name). Each run is bounded by a watchdog far past its
# time, so a run that waits fails instead of hanging.
# Usage: special_written_files.sh WORKDIR HOST_PROGRAM BUNDLE
set -uo pipefail
work="$1" host="$2" bundle="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# Whatever a run falls back to, the bundle it serves from stays unwritten.
touch "$work/started"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
export DISPLAY=":65535"
unset WAYLAND_DISPLAY
failed=0
fail() { echo "$1"; failed=1; }

# A data folder as a first start leaves it, with a playlist of one song holding a user preset.
template="$work/template"
HOME="$template/home" ZORVEK_PROGRAMDATA="$template/data" timeout 120 "$host" --plugin "$bundle" --list > /dev/null ||
    { echo "the first start failed"; exit 1; }
data="$template/data/Velmora"
presets="$data/Presets"
[ -f "$data/tmp/plugin.pref.xml" ] && [ -f "$presets/Shared/Tags/Red.json" ] && [ -f "$presets/db.db3" ] ||
    { echo "the first start left no preferences, tags or database"; exit 1; }
factory=$(find "$presets/Zorvek/Factory" -type f -name 'Germanium Acid' | head -1)
[ -n "$factory" ] || { echo "no factory preset to copy"; exit 1; }
mkdir -p "$presets/Zorvek/Playlists/Set/Intro"
cp "$factory" "$presets/Zorvek/Playlists/Set/Intro/Germanium Acid"

# Runs the host under a watchdog; a run the watchdog ends (exit 124) waited on something.
run() {
    local what="$1"
    shift
    timeout 60 "$host" --plugin "$bundle" "$@" > stdout 2> stderr
    local status=$?
    if [ "$status" -eq 124 ]; then
        fail "$what waited (ended by the watchdog)"
    elif [ "$status" -ne 0 ]; then
        fail "$what: exit $status: $(tail -3 stderr)"
    fi
}

make_special() {
    local path="$1" kind="$2"
    rm -rf "$path"
    mkdir -p "$(dirname "$path")"
    case "$kind" in
    fifo) mkfifo "$path" ;;
    device) ln -s /dev/zero "$path" ;;
    folder) mkdir -p "$path/inner" ;;
    esac
}

still_special() {
    local path="$1" kind="$2"
    case "$kind" in
    fifo) [ -p "$path" ] ;;
    device) [ -L "$path" ] && [ "$(readlink "$path")" = /dev/zero ] ;;
    folder) [ -d "$path/inner" ] ;;
    esac
}

for target in tmp/plugin.pref.xml Presets/Zorvek/Playlists/Set/Set.json Presets/Shared/Tags/Red.json \
    Presets/db.db3.check Presets/db.db3-journal Presets/db.db3-wal; do
    for kind in fifo device folder; do
        what="$kind as $target"
        rm -rf "$work/run" && cp -a "$template" "$work/run"
        export HOME="$work/run/home" ZORVEK_PROGRAMDATA="$work/run/data"
        folder="$ZORVEK_PROGRAMDATA/Velmora"
        # A damaged database: its first failed statement writes the marker.
        [ "$target" = Presets/db.db3.check ] &&
            printf '%0100d' 0 | dd of="$folder/Presets/db.db3" bs=100 count=1 conv=notrunc status=none
        special="$folder/$target"
        make_special "$special" "$kind"
        run "$what: the start" --list
        run "$what: the editor" --editor-png "$work/editor.png"
        run "$what: a render with a save" --bars 1 --out "$work/out.wav" --save-state "$work/out.state"
        # The rebuild of a damaged database clears its marker's name, whatever is there.
        [ "$target" = Presets/db.db3.check ] || still_special "$special" "$kind" || fail "$what was replaced or changed"
    done
done
written=$(find "$bundle" -newer "$work/started" | head -3)
[ -z "$written" ] || fail "the bundle was written: $written"
[ "$failed" -eq 0 ] && echo "no run waited on a special file in place of what it writes"
exit "$failed"
