#!/usr/bin/env bash
# The plug-in never writes into its bundle, however it was installed: by the install script, copied by hand, made
# read-only by mode and by mount, copied after use and moved. Each case runs the headless host on a private home (the data folder is
# ~/.local/share) and checks that the bundle's listing with times and modes is the same after the runs, that the
# preset library holds exactly the factory bank plus the user's presets, with every row inside the data folder,
# that the preferences survive a restart without being rewritten, that folders the plug-in makes take the user's
# modes, and that files an older version left in the bundle are moved out once.
# Usage: bundle_installs.sh WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM
set -euo pipefail
trap 'echo "failed at line $LINENO: $BASH_COMMAND" >&2' ERR
work="$1" install="$2" build="$3" host="$4"
built="$build/zorvek3/zorvek3_vst3.vst3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
unset XDG_DATA_HOME ZORVEK_PROGRAMDATA XDG_CONFIG_HOME XDG_CACHE_HOME DISPLAY
umask 022
factory=$(find "$built/Contents/preset/Zorvek/Factory" -type f | wc -l)
[[ $factory -gt 0 ]] || { echo "the built bundle holds no factory preset"; exit 1; }

fail() { echo "$case: $*"; exit 1; }
listing() { find "$1" -printf '%P %y %m %s %T@\n' | LC_ALL=C sort; }
# A start within seconds of the last population takes its result as it is: the mark is aged, as if a while had
# passed, so that every start scans the folders again. A render can end before the scan does: the stopped scan
# leaves its mark without a time and the next start goes on with it, as a user's next session would, so the case
# starts again until one scan has finished.
play() {
  local db; db="$(data)/Presets/db.db3"
  [[ ! -f "$db" ]] || /usr/bin/python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1]); db.execute("UPDATE Status SET timestamp = 1 WHERE name = ?", ("DBUpdate",)); db.commit()' "$db"
  local tries=0
  while :; do
    "$host" --plugin "$1" --out "$work/$case.wav" --seconds 0.5 > "$work/$case.out" 2>&1 || { cat "$work/$case.out"; fail "the host failed"; }
    [[ "$(scan_mark "$db")" -gt 1 ]] && break
    (( ++tries < 20 )) || fail "no start finished the library's scan"
  done
}
# The time of the library's last finished scan: 0 after a stopped one, 1 while aged, none without a database.
scan_mark() {
  [[ -f "$1" ]] || { echo 0; return; }
  /usr/bin/python3 -c 'import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT timestamp FROM Status WHERE name = ?", ("DBUpdate",)).fetchone()
print(row[0] if row else 0)' "$1"
}
data() { echo "$HOME/.local/share/Velmora"; }
# The data folder's files but the database, whose folder changes with its journal.
files() { listing "$(data)" | grep -v -E '^(Presets d |Presets/db\.db3)'; }
# Rows of the library: their count, and those whose file is not inside the data folder's preset root.
library() {
  /usr/bin/python3 - "$(data)/Presets" <<'PY'
import sqlite3, sys
root = sys.argv[1].rstrip('/') + '/'
db = sqlite3.connect(root + 'db.db3')
paths = [row[0] for row in db.execute('SELECT file_path FROM Preset_Id')]
outside = [p for p in paths if not p.startswith(root)]
print(len(paths), len(set(paths)), len(outside))
for p in outside[:3]:
    print(p, file=sys.stderr)
PY
}
expect_library() {
  local got; got=$(library)
  [[ "$got" == "$1 $1 0" ]] || fail "the library holds '$got' (rows, distinct files, rows outside the data folder), not $1 presets"
}
# Runs the bundle twice and checks it was not written; the second run writes nothing but the database.
check_unwritten() {
  local bundle="$1" before after
  before=$(listing "$bundle")
  play "$bundle"
  local settings; settings=$(files)
  play "$bundle"
  after=$(listing "$bundle")
  [[ "$before" == "$after" ]] || { diff <(echo "$before") <(echo "$after") | head || true; fail "the bundle was written"; }
  [[ "$settings" == "$(files)" ]] || { diff <(echo "$settings") <(files) | head || true; fail "a second start rewrote files"; }
}
new_home() { export HOME="$work/$case/home"; mkdir -p "$HOME"; }
# A copy of the built bundle into the folder given, as by hand, its libraries hard links to the build's (nothing
# writes them, and the copies would fill the disk); a copy across file systems copies them too.
copy_bundle() {
  local copy="$2/zorvek3_vst3.vst3" entry
  mkdir -p "$copy/Contents"
  for entry in "$1"/Contents/*; do
    case "${entry##*/}" in
      x86_64-linux | Shared)
        cp -R -l "$entry" "$copy/Contents/" 2>/dev/null ||
          { rm -rf "$copy/Contents/${entry##*/}" && cp -R "$entry" "$copy/Contents/"; } ;;
      *) cp -r "$entry" "$copy/Contents/" ;;
    esac
  done
}
# Installs by the script link the libraries the same way.
export ZORVEK_INSTALL_LINKS=1

# Installed by the script, then reinstalled over itself: the settings and the user's preset stay. The factory
# presets are not put in the user's VST3 preset folder, where hosts would list them a second time; the copies an
# older install put there go, and a preset a host saved there stays.
case=script; new_home
hostpresets="$HOME/.vst3/presets/Velmora/Zorvek"
mkdir -p "$hostpresets"
first=$(find "$built/Contents/vstpresets" -name '*.vstpreset' -print -quit)
[[ -n "$first" ]] || fail "the built bundle holds no VST3 preset file"
cp "$first" "$hostpresets/"
cp "$first" "$hostpresets/Saved By The Host.vstpreset"
"$install" "$build" "$HOME/.vst3" > /dev/null
[[ "$(ls "$hostpresets")" == "Saved By The Host.vstpreset" ]] \
  || fail "the user's VST3 preset folder holds '$(ls "$hostpresets" | head -3)', not only the host's own preset"
check_unwritten "$HOME/.vst3/zorvek3_vst3.vst3"
expect_library "$factory"
# The libraries are the build's, linked; the resources are copies of their own.
same_file() { [[ "$(stat -c %d:%i "$1")" == "$(stat -c %d:%i "$2")" ]]; }
library=Contents/x86_64-linux/zorvek3_vst3.so resource=Contents/resources/zorvek3_vst3_gui.xml
same_file "$built/$library" "$HOME/.vst3/zorvek3_vst3.vst3/$library" || fail "the installed library is a copy, not a link"
! same_file "$built/$resource" "$HOME/.vst3/zorvek3_vst3.vst3/$resource" || fail "the installed resources are links"
[[ -f "$(data)/tmp/plugin.pref.xml" ]] || fail "no preferences in the data folder"
printf '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>\n\t<param name="GUI Size" value="0.250000"/>\n</rootnode>\n' \
  > "$(data)/tmp/plugin.pref.xml"
mkdir -p "$(data)/Presets/Zorvek/User/Mine"
cp "$(find "$built/Contents/preset/Zorvek/Factory" -type f -print -quit)" "$(data)/Presets/Zorvek/User/Mine/Own"
"$install" "$build" "$HOME/.vst3" > /dev/null
check_unwritten "$HOME/.vst3/zorvek3_vst3.vst3"
expect_library $((factory + 1))
grep -q 'name="GUI Size" value="0.250000"' "$(data)/tmp/plugin.pref.xml" || fail "the settings did not survive"

# Copied by hand, without the install script; then copied after use, and the copy used; then moved.
case=by-hand; new_home
copy_bundle "$built" "$HOME/.vst3"
check_unwritten "$HOME/.vst3/zorvek3_vst3.vst3"
expect_library "$factory"
case=copied-after-use
mkdir -p "$HOME/copy" && cp -a "$HOME/.vst3/zorvek3_vst3.vst3" "$HOME/copy/"
check_unwritten "$HOME/copy/zorvek3_vst3.vst3"
expect_library "$factory"
rm -rf "$HOME/copy"
case=moved
mkdir -p "$HOME/moved" && mv "$HOME/.vst3/zorvek3_vst3.vst3" "$HOME/moved/"
check_unwritten "$HOME/moved/zorvek3_vst3.vst3"
expect_library "$factory"

# Read-only by mode: the folders the plug-in makes are the user's, writable, whatever the bundle's modes. (Run as
# root, the missing write bits stop nothing; the listing and the modes show what the plug-in did.)
case=read-only; new_home
# A whole copy: its modes are changed, which links would change in the build's bundle too.
mkdir -p "$HOME/ro" && cp -r "$built" "$HOME/ro/" && chmod -R a-w "$HOME/ro/zorvek3_vst3.vst3"
check_unwritten "$HOME/ro/zorvek3_vst3.vst3"
expect_library "$factory"
for folder in "$(data)/Presets/Zorvek" "$(data)/Presets/Sequences" "$(data)/Presets/Zorvek/Factory/Factory" "$(data)/tmp"; do
  [[ "$(stat -c %a "$folder")" == 755 ]] || fail "$folder has the modes $(stat -c %a "$folder"), not the user's 755"
done
one=$(find "$(data)/Presets/Zorvek/Factory" -type f -print -quit)
[[ "$(stat -c %a "$one")" == 644 ]] || fail "the copied $one has the modes $(stat -c %a "$one"), not the user's 644"
chmod -R u+w "$HOME/ro"

# Read-only by mount, where the system allows a bind mount: writes fail even for root, and nothing is tried.
case=read-only-mount; new_home
copy_bundle "$built" "$HOME/mounted"
if mount --bind "$HOME/mounted/zorvek3_vst3.vst3" "$HOME/mounted/zorvek3_vst3.vst3" 2>/dev/null; then
  trap 'umount "$HOME/mounted/zorvek3_vst3.vst3" 2>/dev/null || true' EXIT
  if mount -o remount,bind,ro "$HOME/mounted/zorvek3_vst3.vst3" 2>/dev/null; then
    check_unwritten "$HOME/mounted/zorvek3_vst3.vst3"
    expect_library "$factory"
  else
    echo "$case: a bind mount cannot be made read-only here, case skipped"
  fi
  umount "$HOME/mounted/zorvek3_vst3.vst3"
  trap - EXIT
else
  echo "$case: no bind mount here, case skipped"
fi

# A bundle an older version wrote into: its settings, user preset and tag are moved out once, its database is not
# read, and nothing goes back.
case=older; new_home
copy_bundle "$built" "$HOME/old"
old="$HOME/old/zorvek3_vst3.vst3/Contents"
mkdir -p "$old/resources/tmp" "$old/preset/Zorvek/User/Mine" "$old/preset/Shared/Tags"
printf '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>\n\t<param name="GUI Size" value="0.500000"/>\n</rootnode>\n' \
  > "$old/resources/tmp/plugin.pref.xml"
cp "$(find "$built/Contents/preset/Zorvek/Factory" -type f -print -quit)" "$old/preset/Zorvek/User/Mine/Kept"
printf '{"name":"Teal","color":"#00ffff","presets":[]}' > "$old/preset/Shared/Tags/Teal.json"
printf 'not a database' > "$old/preset/db.db3"
play "$HOME/old/zorvek3_vst3.vst3"
[[ ! -e "$old/resources/tmp/plugin.pref.xml" && ! -e "$old/preset/Zorvek/User/Mine/Kept" ]] ||
  fail "the older version's files are still in the bundle"
grep -q 'name="GUI Size" value="0.500000"' "$(data)/tmp/plugin.pref.xml" || fail "the older settings were not moved"
[[ -f "$(data)/Presets/Zorvek/User/Mine/Kept" && -f "$(data)/Presets/Shared/Tags/Teal.json" ]] ||
  fail "the older preset or tag was not moved"
[[ "$(cat "$old/preset/db.db3")" == "not a database" ]] || fail "the bundle's old database was touched"
check_unwritten "$HOME/old/zorvek3_vst3.vst3"
expect_library $((factory + 1))
echo "every install left its bundle unwritten"
