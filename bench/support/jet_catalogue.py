#!/usr/bin/python3
"""Writes the start-up benchmark's Jet catalogue: a copy of the reference Jet 3 file nwind.mdb
whose table "Products" (77 rows, 10 columns, the size of a CD's catalogue) answers to the
catalogue's table name "tarvolin". Nothing here writes Jet, so the table is renamed in the copy's
system catalogue, where its name is stored as the same number of bytes; mdb-tables checks the
result.

    jet_catalogue.py NWIND_MDB TARGET
"""
import re
import subprocess
import sys

source, target = sys.argv[1], sys.argv[2]
with open(source, "rb") as f:
    data = f.read()
for found in re.finditer(rb"Products", data):
    # The name appears in queries and relationships too; the system catalogue's row is the one
    # that renames the table.
    renamed = data[:found.start()] + b"tarvolin" + data[found.end():]
    with open(target, "wb") as f:
        f.write(renamed)
    tables = subprocess.run(["mdb-tables", "-1", target], capture_output=True, text=True).stdout.split("\n")
    if "tarvolin" in tables and "Products" not in tables:
        sys.exit(0)
sys.exit("%s: no table Products to rename" % source)
