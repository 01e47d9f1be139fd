#!/usr/bin/env bash
# Long host blocks play as short ones do: the installed bundle renders the same line with blocks of 512,
# 4097, 8192 and 16384 samples (each the maximum announced to the plug-in), and every render is the 512 one,
# sample for sample. Random sources are seeded (ZORVEK_RANDOM_SEED) so every run draws the same numbers.
# Usage: block_sizes.sh WORKDIR INSTALL_SCRIPT BUILD_DIR HOST_PROGRAM
set -euo pipefail
work="$1" install="$2" build="$3" host="$4"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# Its libraries are links to the build's (tools/install-bundle.sh), which nothing here writes.
ZORVEK_INSTALL_LINKS=1 "$install" "$build" "$work/installed" > /dev/null
export ZORVEK_RANDOM_SEED=11
common=(--plugin "$work/installed/zorvek3_vst3.vst3" --bars 2 --rate 44100 --set "Cutoff=0.6" --set "Env Mod=0.7")
"$host" "${common[@]}" --block 512 --out 512.wav > levels.txt
grep -q 'peak -[1-5]\?[0-9]\.[0-9] dBFS' levels.txt || { echo "the 512-sample render is silent: $(cat levels.txt)"; exit 1; }
for block in 4097 8192 16384; do
  "$host" "${common[@]}" --block "$block" --out "$block.wav" > /dev/null
  cmp -s 512.wav "$block.wav" || { echo "blocks of $block samples play differently from blocks of 512"; exit 1; }
done
echo "blocks of 4097, 8192 and 16384 samples play as blocks of 512"
