#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: the program, its helper
# and the menu entry's launcher, the icon at every size, a valid menu entry and AppStream
# description, and the sample CD; then starts the program as its menu entry does, for a user
# with no setup of their own, and checks the sample's layout in that user's data directory.
#   tests/install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
id=org.tarvolin.cd96
[ -f "$prefix/libexec/tarvolin/libtarvolin_sound.so" ] || fail "the sound module is missing"
[ -f "$prefix/libexec/tarvolin/libtarvolin_print.so" ] || fail "the print module is missing"
for f in bin/tarvolin libexec/tarvolin/tarvolin-jet libexec/tarvolin/tarvolin-launch; do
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
for f in share/man/man1/tarvolin.1.gz share/doc/tarvolin/copyright share/doc/tarvolin/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "$f is missing"
done
sample="$prefix/share/tarvolin/sample"
for f in TARVOLIN.MDB cd/help.txt cd/intro.wav; do
  [ -e "$sample/$f" ] || fail "sample file $f is missing"
done
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "$prefix/libexec/tarvolin/tarvolin-launch" ] || fail "the menu entry starts $exec_line, not the launcher"
! grep -q '^Path=' "$desktop" || fail "the menu entry names a start directory; the launcher picks it"

# Started as the menu entry starts it, the program keeps running until it is closed.
home="$prefix/home"
mkdir -p "$home"
set +e
(cd / && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u TARVOLIN_DRIVES HOME="$home" \
   QT_QPA_PLATFORM=offscreen timeout 3 $exec_line >/dev/null 2>&1)
status=$?
set -e
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"
# The sample laid out for that user as the installer lays out a CD: C:\VELMARO\ with the
# catalogue and velmaro.ini on drive C:, the sample CD on drive D:.
run="$home/.local/share/tarvolin/sample"
cmp -s "$run/c/VELMARO/TARVOLIN.MDB" "$sample/TARVOLIN.MDB" || fail 'the sample catalogue is not in C:\VELMARO\'
cmp -s "$run/c/VELMARO/velmaro.ini" <(printf 'D:\\\r\nC:\\VELMARO\\\r\n') || fail "velmaro.ini is not the installer's"
cmp -s "$run/drives.conf" <(printf 'C=%s\nD=%s\n' "$run/c" "$sample/cd") || fail "the sample's drive map is not C: and D:"
[ ! -e "$home/.config/tarvolin/drives.conf" ] || fail "the sample wrote the user's own drive map"
echo "install check: passed"
