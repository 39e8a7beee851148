#!/usr/bin/env bash
# Seeds for fuzz_iso_image: small images, plain level 1 and Joliet with Rock Ridge, made with
# xorriso from a tiny tree, each without its system area (the target puts it back).   fuzz/make_iso_image_corpus.sh OUT_DIR
set -euo pipefail
out=${1:?usage: fuzz/make_iso_image_corpus.sh OUT_DIR}
mkdir -p "$out"
tree=$(mktemp -d)
trap 'rm -rf "$tree" "$tree.iso"' EXIT
mkdir -p "$tree/OVERVIEW" "$tree/Utility/TOOL/SUB"
printf 'An overview\r\n' > "$tree/OVERVIEW/ABC.TXT"
printf 'notes' > "$tree/Utility/TOOL/velma.txt"
printf 'long' > "$tree/Utility/a long name.text"
printf 'x' > "$tree/Utility/TOOL/SUB/inner.txt"
printf 'r' > "$tree/README."
seed() {
  local name=$1
  shift
  xorriso -as mkisofs -quiet -no-pad "$@" -o "$tree.iso" "$tree" 2>/dev/null
  tail -c +$((16 * 2048 + 1)) "$tree.iso" > "$out/$name.iso"
  rm -f "$tree.iso"
}
seed level1 -iso-level 1 --norock
seed joliet -J -R
seed rockridge -R
