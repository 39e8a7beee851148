#!/usr/bin/env bash
# Runs every fuzz target of a build for a while on a copy of its seeds:
#   fuzz/run.sh BUILD_DIR [SECONDS [TARGET...]]
# Seeds are fuzz/corpus/<target>/ plus whatever fuzz/make_<name>_corpus.sh OUT_DIR BUILD_DIR
# makes for fuzz_<name>; fuzz/<target>.options holds extra libFuzzer flags for a target. Each target's
# log and grown corpus stay under BUILD_DIR/fuzz-runs/<target>/.
set -uo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS [TARGET...]]}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
here=$(dirname "$(readlink -f "$0")")
failed=()
targets=("$@")
[ ${#targets[@]} -eq 0 ] && for bin in "$build"/bin/fuzz_*; do targets+=("$(basename "$bin")"); done
for target in "${targets[@]}"; do
  bin="$build/bin/$target"
  [ -x "$bin" ] || { echo "no fuzz target $bin" >&2; failed+=("$target"); continue; }
  work="$build/fuzz-runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$here/corpus/$target" ] && cp "$here/corpus/$target"/* "$work/corpus/"
  maker="$here/make_${target#fuzz_}_corpus.sh"
  [ -x "$maker" ] && "$maker" "$work/corpus" "$build"
  # Jet files are large; libFuzzer would otherwise cut its inputs at 1 MB.
  max_len=$(find "$work/corpus" -type f -printf '%s\n' | sort -n | tail -1)
  options=()
  [ -f "$here/$target.options" ] && read -r -a options < "$here/$target.options"
  echo "== $target: ${seconds}s ${options[*]}"
  "$bin" "${options[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -max_len="$(( ${max_len:-0} > 4096 ? max_len : 4096 ))" \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
  status=$?
  if [[ " ${options[*]} " == *" -fork="* ]]; then
    # Fork mode ends with the status of whichever job ran last, passed or not; the inputs it
    # kept say what happened. Out-of-memory, timeout and slow inputs are what the options let
    # pass, crashes are sorted below, anything else (a leak) fails.
    status=0
    for kept in "$work"/artifacts/*; do
      [ -f "$kept" ] || continue
      case $(basename "$kept") in
        oom-* | timeout-* | slow-unit-* | crash-*) ;;
        *) status=1 ;;
      esac
    done
  fi
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|cov:)' "$work/log" | tail -1
  ignored=$(find "$work/artifacts" -name 'oom-*' -o -name 'timeout-*' | wc -l)
  [ "$ignored" -ne 0 ] && echo "$ignored out-of-memory or timeout inputs kept in $work/artifacts (the target's options let them pass)"
  # A target whose options let crashes pass (the Jet helper: libmdb's own faults, which the
  # helper process exists to contain) still fails on any crash whose stack misses libmdb.
  for crash in "$work"/artifacts/crash-*; do
    [ -f "$crash" ] || continue
    if "$bin" -close_fd_mask=2 -timeout=10 -rss_limit_mb=2048 "$crash" 2>&1 | sed -n '/ERROR: /,/^$/p' | grep -q 'libmdb\.so'; then
      echo "inside libmdb: $crash"
    else
      echo "crash in our code: $crash"
      status=1
    fi
  done
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/log"
  if [ $status -ne 0 ]; then
    failed+=("$target")
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout' "$work/log" | head -5
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]} (logs and inputs under $build/fuzz-runs/)"
  exit 1
fi
echo "All fuzz targets ran clean."
