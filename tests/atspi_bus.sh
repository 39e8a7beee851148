#!/usr/bin/env bash
# What a screen reader reads over a real AT-SPI bus: the program runs on the sample CD under Xvfb
# with a private session bus and accessibility bus, and its tree is read back with gdbus.
#   tests/atspi_bus.sh BUILD_DIR        (exit 77: a tool is missing, the test is skipped)
set -uo pipefail
build=${1:?usage: atspi_bus.sh BUILD_DIR}
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session gdbus "$launcher"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

if [ -z "${ATSPI_INSIDE:-}" ]; then
  # A real display: the offscreen platform that the other tests use has no AT-SPI bridge. The
  # server picks a free display itself, so runs beside other X servers do not meet.
  ATSPI_INSIDE=1 exec timeout 90 "$(dirname "$0")/on_x_server.sh" dbus-run-session -- "$0" "$build"
fi

"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=
for _ in $(seq 50); do
  bus=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
          --method org.a11y.Bus.GetAddress 2>/dev/null | sed -E "s/^\('(.*)',\)$/\1/")
  [ -n "$bus" ] && break
  sleep 0.1
done
[ -n "$bus" ] || { echo "FAIL: no accessibility bus"; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$build/bin/tarvolin-run" >/dev/null 2>&1 &
program=$!
trap 'kill $program 2>/dev/null' EXIT

call() { gdbus call --address "$bus" --dest "$app" --object-path "$1" --method "${@:2}" 2>/dev/null; }
# A property's text: (<'x'>,) or (<"x'y">,) or (<5>,)
value() { call "$1" org.freedesktop.DBus.Properties.Get "$2" "$3" | sed -E "s/^\(<['\"]?(.*[^'\"])?['\"]?>,\)$/\1/"; }
children() { call "$1" org.a11y.atspi.Accessible.GetChildren | grep -o "/org/a11y/atspi/accessible/[0-9a-z]*"; }
role() { call "$1" org.a11y.atspi.Accessible.GetRoleName | sed -E "s/^\('(.*)',\)$/\1/"; }

# The program is on the bus once it has a frame with controls in it.
app=
seen=
for _ in $(seq 100); do
  app=$(gdbus call --address "$bus" --dest org.a11y.atspi.Registry \
          --object-path /org/a11y/atspi/accessible/root --method org.a11y.atspi.Accessible.GetChildren \
          2>/dev/null | grep -o "':[0-9.]*'" | head -1 | tr -d "'")
  if [ -n "$app" ]; then
    seen=$(for w in $(children /org/a11y/atspi/accessible/root); do
             for c in $(children "$w"); do
               for d in $(children "$c"); do
                 echo "$(role "$d")|$(value "$d" org.a11y.atspi.Accessible Name)|$(value "$d" org.a11y.atspi.Accessible Description)|$d"
               done
             done
           done)
    echo "$seen" | grep -q "^label|D'Arcy & Sons|" && break
  fi
  sleep 0.2
done

status=0
expect() {
  if echo "$seen" | grep -qF -- "$1"; then echo "ok: $1"; else echo "FAIL: missing $1"; status=1; fi
}
expect "text|Document text||"
expect "text|Game title||"
expect "text|List heading||"
expect "list|Game list||"
expect "label|D'Arcy & Sons|Publisher|"
expect "label|Adventure|Category|"
expect "label|DOS|Operating system|"
expect "label|Overview|Text heading|"
expect "push button|Walkthrough||"
expect "push button|Cheats \\\\ Hints||"

# The document's text, as shown: the first game's overview behind its opening line break.
text6=$(echo "$seen" | grep "^text|Document text|" | head -1 | cut -d'|' -f4)
if [ -n "$text6" ]; then
  count=$(value "$text6" org.a11y.atspi.Text CharacterCount)
  head=$(call "$text6" org.a11y.atspi.Text.GetText 0 16)
  if [ "${count:-0}" -gt 100 ] && [ "$head" = "(\"\\nVELMA'S REVENGE\",)" ]; then
    echo "ok: Document text reads $count characters, starting $head"
  else
    echo "FAIL: Document text reads ${count:-nothing}, starting $head"
    status=1
  fi
fi
exit $status
