#!/usr/bin/env bash
# Seeds for fuzz_iso_image: small images, plain level 1 and Joliet with Rock Ridge, made with
# xorriso from a tiny tree.   fuzz/make_iso_corpus.sh build/fuzz/corpus/iso_image
set -euo pipefail
out=${1:?usage: fuzz/make_iso_corpus.sh OUT_DIR}
mkdir -p "$out"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/OVERVIEW" "$tree/Utility/TOOL/SUB"
printf 'An overview\r\n' > "$tree/OVERVIEW/ABC.TXT"
printf 'notes' > "$tree/Utility/TOOL/velma.txt"
printf 'long' > "$tree/Utility/a long name.text"
printf 'x' > "$tree/Utility/TOOL/SUB/inner.txt"
printf 'r' > "$tree/README."
xorriso -as mkisofs -quiet -no-pad -iso-level 1 --norock -o "$out/level1.iso" "$tree"
xorriso -as mkisofs -quiet -no-pad -J -R -o "$out/joliet.iso" "$tree"
xorriso -as mkisofs -quiet -no-pad -R -o "$out/rockridge.iso" "$tree"
