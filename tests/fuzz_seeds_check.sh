#!/usr/bin/env bash
# The Jet helper's fuzz seeds come from the reference Jet files wherever the tests find them, from
# a clone in any folder: $TARVOLIN_SHARED_JET, else the build's CMake cache value, else
# ../shared/jet beside the clone.   tests/fuzz_seeds_check.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: tests/fuzz_seeds_check.sh SOURCE_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/somewhere/clone/fuzz" "$tmp/build"
cp "$source_dir/fuzz/make_jet_helper_corpus.sh" "$tmp/somewhere/clone/fuzz/"
maker=$tmp/somewhere/clone/fuzz/make_jet_helper_corpus.sh
reference() {  # reference DIR MARK: stand-ins for the reference files, each marked
  mkdir -p "$1"
  printf '%s nwind' "$2" > "$1/nwind.mdb"
  printf '%s dates' "$2" > "$1/DateTestDatabase.mdb"
}
reference "$tmp/cached" cached
reference "$tmp/variable" variable
reference "$tmp/somewhere/shared/jet" beside
echo "TARVOLIN_SHARED_JET:PATH=$tmp/cached" > "$tmp/build/CMakeCache.txt"
failed=0
expect() {  # expect WHAT MARK OUT_DIR
  for seed in nwind_customers nwind_employees datetest; do
    if ! grep -q "$2" "$3/$seed" 2>/dev/null; then
      echo "FAIL: $1: $seed is not made from the $2 files" >&2
      failed=1
    fi
  done
}
env -u TARVOLIN_SHARED_JET "$maker" "$tmp/out1" "$tmp/build" 2>/dev/null
expect "the build's cache value" cached "$tmp/out1"
TARVOLIN_SHARED_JET=$tmp/variable "$maker" "$tmp/out2" "$tmp/build" 2>/dev/null
expect "the variable before the cache" variable "$tmp/out2"
env -u TARVOLIN_SHARED_JET "$maker" "$tmp/out3" 2>/dev/null
expect "../shared/jet beside the clone" beside "$tmp/out3"
exit $failed
