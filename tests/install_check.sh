#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: the program and its
# helper, the icon at every size, a valid menu entry and AppStream description, and the sample
# CD; then starts the program as its menu entry does.
#   tests/install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
id=org.tarvolin.cd96
[ -f "$prefix/libexec/tarvolin/libtarvolin_sound.so" ] || fail "the sound module is missing"
for f in bin/tarvolin libexec/tarvolin/tarvolin-jet; do
  [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -s "$icon" ] || fail "no ${size}x${size} icon"
done
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no menu entry"
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "metainfo is not valid"; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "menu entry is not valid"
fi
sample="$prefix/share/tarvolin/sample"
for f in velmaro.ini TARVOLIN.MDB cd/help.txt cd/intro.wav; do
  [ -e "$sample/$f" ] || fail "sample file $f is missing"
done
grep -qx "Path=$sample" "$desktop" || fail "the menu entry does not start in the sample"
grep -q "^$sample/cd/" "$sample/velmaro.ini" || fail "velmaro.ini does not name the installed CD"

# Started as the menu entry starts it, the program keeps running until it is closed.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
set +e
(cd "$sample" && PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen timeout 3 $exec_line >/dev/null 2>&1)
status=$?
set -e
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"
echo "install check: passed"
