#pragma once
// Opening files whose names come from outside (the CD, the catalogue, the configuration):
// only regular files, and never a wait. A pipe, a device, a socket or a directory under such
// a name is a file that cannot be read.
#include "files/paths.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QFile;

namespace files {

enum class ReadFailure { None, NotReadable, TooLarge };

// A file opened read-only if, once opened, it is a regular file. Opening never blocks
// (a FIFO without a writer opens at once and is then refused), and the type is checked on
// what was opened, so nothing can swap the file in between. Null when it cannot be opened
// or is not a regular file. *permissions, where asked for, gets the permission bits of its
// POSIX mode (0666 where the system has none).
std::unique_ptr<QFile> openRegularFile(const HostPath& path, unsigned* permissions = nullptr);

// The whole content of a regular file, read to the end of its data rather than to the size
// the file system reports (files in /proc report 0). Nullopt when it cannot be read, or
// when it holds more than `limit` bytes (then *failure is TooLarge).
std::optional<QByteArray> readRegularFile(const HostPath& path, qint64 limit, ReadFailure* failure = nullptr);
// The same for a file opened with openRegularFile(), from where it stands.
std::optional<QByteArray> readToEnd(QFile& file, qint64 limit, ReadFailure* failure = nullptr);

} // namespace files
