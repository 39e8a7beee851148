#!/usr/bin/env bash
# Runs every benchmark of a build directory; each prints its figures beside its peer's.
#   bench/run.sh build/bench [google-benchmark options...]
set -euo pipefail
dir=${1:?usage: bench/run.sh BUILD_DIR [benchmark options]}
shift
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

status=0
for bench in "$dir"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
  echo
done
exit $status
