#pragma once
// The Jet helper's work: one table of a Jet 3 / Jet 4 file read through libmdb and written in
// the format of platform/jet_protocol.h. Apart from main so the fuzz target runs the very same
// reading on its inputs.
#include <cstdio>

namespace jethelper {

// The helper's exit statuses; streamTable returns one of them.
enum Exit {
    kOk = 0,
    kUsage = 64,
    kCannotOpen = 2,
    kNoTable = 3,
    kDamaged = 4,
    kWriteFailed = 5,
};

// libmdb's text decoding fixed through its environment variables; once, before streamTable.
void setFixedDecoding();

// Writes table `table` (found without case) of the Jet file `file` to `stream`: the table's
// real name, its column names in file order, then every row with its values as UTF-8 text.
// kOk only when the whole table was written.
int streamTable(const char* file, const char* table, std::FILE* stream);

} // namespace jethelper
