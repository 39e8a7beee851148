#!/usr/bin/env bash
# Runs every benchmark of a build directory; each prints its figures beside its peer's.
#   bench/run.sh build/bench [google-benchmark options...]
set -euo pipefail
if [ "${1:-}" = --startup ]; then
  startup_only=1
  shift
fi
dir=$(cd "${1:?usage: bench/run.sh BUILD_DIR [benchmark options]}" && pwd)
shift
# The reference Jet files, where the tests find them.
export TARVOLIN_SHARED_JET=${TARVOLIN_SHARED_JET:-$(cd "$(dirname "$0")/.." && pwd)/../shared/jet}

# Start-up to the main window's first frame, as whole processes, on the platform given in
# QT_QPA_PLATFORM: the program on the sample catalogue and on 100,000 rows, beside a bare Qt
# window of the same size (and one with a label: the peer that also sets up fonts). Ours and
# the peer are started in turn and the medians taken, pair by pair for the ratio, so that a
# shared machine's changing speed touches both alike.
startup() {
  local platform=$1 run
  run=$(mktemp -d)
  trap 'rm -rf "$run"' RETURN
  mkdir -p "$run/c/VELMARO" "$run/config/tarvolin"
  printf 'D:\\\r\nC:\\VELMARO\\\r\n' > "$run/c/VELMARO/velmaro.ini"
  printf 'C=%s\nD=%s\n' "$run/c" "$dir/sample/cd" > "$run/config/tarvolin/drives.conf"
  "$dir/bin/write_catalogue" "$run/big.mdb" 100000
  # A Jet catalogue: no tool here writes Jet, so it is the reference file nwind.mdb with its
  # table Products (77 rows, 10 columns) answering to "tarvolin".
  local catalogues="sample big"
  if [ -f "$TARVOLIN_SHARED_JET/nwind.mdb" ] && command -v mdb-tables >/dev/null &&
     "$(dirname "$0")/support/jet_catalogue.py" "$TARVOLIN_SHARED_JET/nwind.mdb" "$run/jet.mdb"; then
    catalogues="$catalogues jet"
  else
    echo "start-up on a Jet catalogue ($platform): skipped, no reference Jet files or no mdbtools"
  fi
  local catalogue peer
  for catalogue in $catalogues; do
    case $catalogue in
      sample) cp "$dir/sample/TARVOLIN.MDB" "$run/c/VELMARO/" ;;
      *) cp "$run/$catalogue.mdb" "$run/c/VELMARO/TARVOLIN.MDB" ;;
    esac
    for peer in bare text; do
      [ $catalogue != sample ] && [ $peer = text ] && continue
      if ! (cd "$run/c/VELMARO" && XDG_CONFIG_HOME="$run/config" \
            "$dir/bin/alternate" 40 5 "$dir/bin/startup_probe" -- "$dir/bin/bare_window" \
              $([ $peer = text ] && echo text) > "$run/$catalogue-$peer"); then
        echo "start-up ($platform): a run failed"
        return 1
      fi
    done
  done
  # Each file: ours' median, the peer's median, median ratio, median difference (ms). The
  # budgets are for a real display server: offscreen the bare window has no display to wait
  # for, and the figures only show how much of ours is the program's own work.
  awk -v platform="$platform" '
    FILENAME ~ /sample-bare$/ { printf "start-up to the main window shown, sample catalogue (%s): ours %.1f ms, peer %.1f ms (bare Qt window), ratio %.2f%s\n", platform, $1, $2, $3,
                                platform == "offscreen" ? "" : sprintf("  [budget <= 1.2x: %s]", $3 <= 1.2 ? "ok" : "OVER BUDGET") }
    FILENAME ~ /sample-text$/ { printf "start-up to the main window shown, sample catalogue (%s): ours %.1f ms, peer %.1f ms (bare Qt window with a label), ratio %.2f\n", platform, $1, $2, $3 }
    FILENAME ~ /big-bare$/ { printf "start-up to the main window shown, 100,000 rows (%s): ours %.1f ms, peer %.1f ms (bare Qt window), ours - peer %.1f ms%s\n", platform, $1, $2, $4,
                             platform == "offscreen" ? "" : sprintf("  [budget <= +50 ms: %s]", $4 <= 50 ? "ok" : "OVER BUDGET") }
    FILENAME ~ /jet-bare$/ { printf "start-up to the main window shown, Jet catalogue of 77 rows (%s): ours %.1f ms, peer %.1f ms (bare Qt window), ratio %.2f%s\n", platform, $1, $2, $3,
                             platform == "offscreen" ? "" : sprintf("  [budget <= 1.3x: %s]", $3 <= 1.3 ? "ok" : "OVER BUDGET") }
  ' "$run/sample-bare" "$run/sample-text" "$run/big-bare" $([ -f "$run/jet-bare" ] && echo "$run/jet-bare")
  if [ "$platform" = offscreen ] && [ -x /usr/bin/time ]; then
    local kb
    kb=$(cd "$run/c/VELMARO" && XDG_CONFIG_HOME="$run/config" /usr/bin/time -f %M "$dir/bin/startup_probe" 2>&1 >/dev/null | tail -1)
    awk -v kb="$kb" 'BEGIN { mb = kb / 1024
      printf "peak memory, program started on 100,000 rows (loaded, listed, first game shown): ours %.1f MB  [budget <= 150 MB: %s]\n",
             mb, mb <= 150 ? "ok" : "OVER BUDGET" }'
  fi
}

if [ -n "${startup_only:-}" ]; then
  startup "${1:-$QT_QPA_PLATFORM}"
  exit
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
for bench in "$dir"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
  echo
done

if [ -x "$dir/bin/alternate" ] && [ -x "$dir/bin/startup_probe" ] && [ -f "$dir/sample/TARVOLIN.MDB" ]; then
  echo "== start-up"
  # On a real X server (Xvfb), as users start it; and on the offscreen platform, where the
  # peer costs almost nothing since there is no display to talk to.
  if command -v xvfb-run >/dev/null 2>&1; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1024x768x24' "$0" --startup "$dir" xcb || status=1
  fi
  QT_QPA_PLATFORM=offscreen "$0" --startup "$dir" offscreen || status=1
fi

# Exit, the ending signals and the longest stall, on a desktop of their own (Xvfb, the
# accessibility bus, a sound server); skipped (status 77) where a tool for it is missing.
if [ -x "$dir/bin/tarvolin" ] && [ -x "$dir/bin/bare_window" ]; then
  echo "== exit, signals and stalls"
  out=$(mktemp)
  set +e
  "$(dirname "$0")/desktop_times.py" "$dir" > "$out" 2>&1
  code=$?
  set -e
  grep -E '^(exit,|SIG[A-Z]+,|longest stall )' "$out" || true
  case $code in
    0) ;;
    77) grep '^skipped' "$out" ;;
    *) tail -5 "$out"; status=1 ;;
  esac
  rm -f "$out"
fi
exit $status
