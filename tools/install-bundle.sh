#!/usr/bin/env bash
# Installs the built plug-in bundle for the current user. Usage: tools/install-bundle.sh [build-dir] [target-dir]
# The new bundle is copied beside the old one first and swapped in by rename, so a failed copy keeps the old one.
#   ZORVEK_INSTALL_LINKS=1  the bundle's libraries (its x86_64-linux and Shared folders, which nothing writes) are
#                           hard links to the build's instead of copies, on the build's file system: for tests,
#                           whose many installs would otherwise fill the disk
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
target="${2:-$HOME/.vst3}"
bundle="$build/zorvek3/zorvek3_vst3.vst3"
if [[ ! -f "$bundle/Contents/x86_64-linux/zorvek3_vst3.so" ]]; then
  echo "No built bundle at $bundle" >&2
  exit 1
fi
mkdir -p "$target"
staging="$(mktemp -d "$target/.zorvek3_vst3.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
# The plug-in writes nothing into its bundle (its files lie in the user's data folder). A bundle's "tmp" folder
# holds what an older version wrote there; it is carried over below, not taken from the build. The preset folder is
# assembled below.
# The libraries are copied apart from the rest: tar fails on a file whose status changes while it reads it, as a
# library's does when a test links it.
libraries=(x86_64-linux Shared)
tar -C "$(dirname "$bundle")" --exclude='zorvek3_vst3.vst3/Contents/resources/tmp' \
  --exclude='zorvek3_vst3.vst3/Contents/preset' "${libraries[@]/#/--exclude=zorvek3_vst3.vst3/Contents/}" \
  -cf - zorvek3_vst3.vst3 | tar -C "$staging" -xf -
for folder in "${libraries[@]}"; do
  [[ -d "$bundle/Contents/$folder" ]] || continue
  into="$staging/zorvek3_vst3.vst3/Contents"
  if [[ "${ZORVEK_INSTALL_LINKS:-0}" == 1 ]] && cp -R -l "$bundle/Contents/$folder" "$into/" 2>/dev/null; then
    continue
  fi
  rm -rf "${into:?}/$folder"
  cp -R -p "$bundle/Contents/$folder" "$into/"
done
# Presets: the factory bank from the build; everything else an older version kept in the installed bundle (the
# user's presets, tags, playlists, factory favourites, settings) is carried over, and the plug-in moves it to the
# user's data folder on its first start, so that an update keeps what the user saved.
presets="$staging/zorvek3_vst3.vst3/Contents/preset"
mkdir -p "$presets/Zorvek"
if [[ -d "$target/zorvek3_vst3.vst3/Contents/preset" ]]; then
  cp -a "$target/zorvek3_vst3.vst3/Contents/preset/." "$presets/"
  rm -rf "$presets/Zorvek/Factory" "$presets/Zorvek/presets.featured.xml"
fi
if [[ -d "$target/zorvek3_vst3.vst3/Contents/resources/tmp" ]]; then
  mkdir -p "$staging/zorvek3_vst3.vst3/Contents/resources/tmp"
  find "$target/zorvek3_vst3.vst3/Contents/resources/tmp" -maxdepth 1 -type f \
    -exec cp -a {} "$staging/zorvek3_vst3.vst3/Contents/resources/tmp/" \;
fi
if [[ -d "$bundle/Contents/preset/Zorvek/Factory" ]]; then
  cp -a "$bundle/Contents/preset/Zorvek/Factory" "$presets/Zorvek/"
fi
if [[ -f "$bundle/Contents/preset/Zorvek/presets.featured.xml" ]]; then
  cp -a "$bundle/Contents/preset/Zorvek/presets.featured.xml" "$presets/Zorvek/"
fi
# Sequences: the factory's files at the top of the folder come from the build; the user's "User" folder stays.
if [[ -d "$bundle/Contents/preset/Sequences" ]]; then
  mkdir -p "$presets/Sequences"
  find "$presets/Sequences" -maxdepth 1 -type f -delete
  find "$bundle/Contents/preset/Sequences" -maxdepth 1 -type f -exec cp -a {} "$presets/Sequences/" \;
fi
# Hosts list the factory presets from the plug-in's program list, so none goes into the user's VST3 preset folder
# (a host would list each a second time, as a user preset). The copies an older install put there, under the
# factory's names, are taken out; the presets a host saved there are left as they are.
hostpresets="$target/presets/Velmora/Zorvek"
if [[ -d "$bundle/Contents/vstpresets" && -d "$hostpresets" ]]; then
  find "$bundle/Contents/vstpresets" -maxdepth 1 -type f -name '*.vstpreset' -printf '%f\0' \
    | while IFS= read -r -d '' name; do rm -f "$hostpresets/$name"; done
fi
if [[ -e "$target/zorvek3_vst3.vst3" ]]; then
  mv "$target/zorvek3_vst3.vst3" "$staging/previous"
fi
mv "$staging/zorvek3_vst3.vst3" "$target/zorvek3_vst3.vst3"
echo "Installed $target/zorvek3_vst3.vst3"
