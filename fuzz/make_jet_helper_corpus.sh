#!/usr/bin/env bash
# Seeds for fuzz_jet_helper made at fuzz time from the reference Jet files, which stay outside
# the project: each copy is preceded by the byte that makes the target ask for one of its
# tables (see kTables in fuzz_jet_helper.cpp).   fuzz/make_jet_helper_corpus.sh OUT_DIR [BUILD_DIR]
# The files are found as the tests find them: $TARVOLIN_SHARED_JET, else the build's CMake
# cache value, else ../shared/jet beside the source tree.
set -euo pipefail
out=${1:?usage: fuzz/make_jet_helper_corpus.sh OUT_DIR [BUILD_DIR]}
build=${2:-}
here=$(dirname "$(readlink -f "$0")")
jet=${TARVOLIN_SHARED_JET:-}
if [ -z "$jet" ] && [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
  jet=$(sed -n 's/^TARVOLIN_SHARED_JET:[A-Z]*=//p' "$build/CMakeCache.txt" | head -n 1)
fi
jet=${jet:-$here/../../shared/jet}
mkdir -p "$out"
if [ ! -d "$jet" ]; then
  echo "make_jet_helper_corpus: no reference Jet files in $jet; only the committed seeds" >&2
  exit 0
fi
seed() {  # seed FILE TABLE-INDEX NAME
  [ -f "$jet/$1" ] || return 0
  { printf "\\$(printf '%03o' "$2")"; cat "$jet/$1"; } > "$out/$3"
}
seed nwind.mdb 1 nwind_customers
seed nwind.mdb 4 nwind_employees
seed DateTestDatabase.mdb 2 datetest
