#!/usr/bin/env bash
# Printing stays out of the program's start-up: neither the program nor any library loaded with
# it needs Qt PrintSupport or libcups (which brings some twenty more); the print module does.
#   tests/start_up_libraries_check.sh PROGRAM PRINT_MODULE
set -euo pipefail
program=$1 module=$2
printing='libQt6PrintSupport\.so|libcups\.so'
fail() { echo "start-up libraries: $*" >&2; exit 1; }
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }

needed "$module" | grep -q 'libQt6PrintSupport\.so' || fail "the print module does not need Qt PrintSupport"
needed "$module" | grep -q 'libcups\.so' || fail "the print module does not need libcups"
! needed "$program" | grep -E "$printing" || fail "the program needs the printing libraries above"
! ldd "$program" | grep -E "$printing" || fail "a library the program loads needs the printing libraries above"
exit 0
