#!/usr/bin/env bash
# Runs a command on a private X server of its own, on the xcb platform:
#   tests/on_x_server.sh COMMAND [ARG...]      (exit 77: Xvfb is missing, the test is skipped)
set -uo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
# The server picks a free display and writes its number once it listens.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" >"$scratch/log" 2>&1 &
server=$!
for _ in $(seq 150); do
  [ -s "$scratch/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "FAIL: Xvfb did not start"; cat "$scratch/log"; exit 1; }
DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")" QT_QPA_PLATFORM=xcb "$@"
