#!/usr/bin/env bash
# Runs every benchmark of a build directory; each prints its figures beside its peer's.
#   bench/run.sh build/bench [google-benchmark options...]
set -euo pipefail
dir=$(cd "${1:?usage: bench/run.sh BUILD_DIR [benchmark options]}" && pwd)
shift
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

status=0
for bench in "$dir"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
  echo
done
# Start-up to the main window shown, sample catalogue, against a bare Qt window (budget 1.3x);
# a bare window with one label is printed too, as the peer that also sets up fonts.
if command -v hyperfine >/dev/null 2>&1 && [ -x "$dir/bin/startup_probe" ] && [ -f "$dir/sample/TARVOLIN.MDB" ]; then
  echo "== start-up"
  run=$(mktemp -d)
  trap 'rm -rf "$run"' EXIT
  mkdir -p "$run/c/VELMARO" "$run/config/tarvolin"
  cp "$dir/sample/TARVOLIN.MDB" "$run/c/VELMARO/"
  printf 'D:\\\r\nC:\\VELMARO\\\r\n' > "$run/c/VELMARO/velmaro.ini"
  printf 'C=%s\nD=%s\n' "$run/c" "$dir/sample/cd" > "$run/config/tarvolin/drives.conf"
  if (cd "$run/c/VELMARO" && XDG_CONFIG_HOME="$run/config" \
        hyperfine -N --warmup 5 --runs 40 --export-csv "$run/startup.csv" \
          "$dir/bin/startup_probe" "$dir/bin/bare_window" "$dir/bin/bare_window text" >/dev/null 2>&1); then
    awk -F, 'NR == 2 { ours = $2 } NR == 3 { bare = $2 } NR == 4 { text = $2 }
      END { r = ours / bare
            printf "start-up to the main window shown: ours %.1f ms, peer %.1f ms (bare Qt window), ratio %.2f  [budget <= 1.3x: %s]\n",
                   ours * 1000, bare * 1000, r, r <= 1.3 ? "ok" : "OVER BUDGET"
            printf "start-up to the main window shown: ours %.1f ms, peer %.1f ms (bare Qt window with a label), ratio %.2f\n",
                   ours * 1000, text * 1000, ours / text }' "$run/startup.csv"
  else
    echo "start-up: hyperfine failed"
    status=1
  fi
fi
exit $status
