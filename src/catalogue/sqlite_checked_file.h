#pragma once
// SQLite reads a catalogue through the descriptor we opened and checked (see regular_file.h),
// never by its name again, so nothing can put another file, or a pipe, under that name in
// between. SQLite's own file layer would resolve a /proc/self/fd link back to a name first.
#include <QString>

struct sqlite3;

namespace catalogue::sqlite {

// Attaches the open regular file `fd` to `db` as `schema`, read-only and immutable (no lock,
// no journal, nothing written beside it). With no descriptor to hand over (fd < 0, as on
// Windows) the host path is attached instead.
bool attachReadOnly(sqlite3* db, int fd, const QString& hostPath, const char* schema);

} // namespace catalogue::sqlite
