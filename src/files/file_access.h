#pragma once
// Reading CD files whether the CD is a directory tree or an image file. Every path here is a
// DOS path or a host path (what hostPath() returns). A path inside an image drive comes back
// from hostPath() as the image file's path followed by the entry's names inside the image
// ("/isos/tarvolin.iso/OVERVIEW/ABC.TXT"); no host file has such a name, so only these
// functions open it, and anything else sees a missing file.
#include "files/regular_file.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace files {

enum class EntryKind { Missing, File, Directory };

struct DirEntry {
    QString name;
    bool isDir = false;
    qint64 size = 0;
};

// Whether the host path names something inside an image drive (existing or not).
bool isInImage(const QString& hostPath);

// What the path names: a regular file, a directory, or nothing usable (a pipe, a device, a
// damaged entry of an image count as missing).
EntryKind entryKind(const QString& path);

// The file opened read-only and positioned at its start: a regular file on disk opened with
// openRegularFile(), or a file inside an image. Null when it cannot be opened.
std::unique_ptr<QIODevice> openForReading(const QString& path);

// The whole file, as readRegularFile() reads one (nullopt past `limit`, *failure TooLarge).
std::optional<QByteArray> readFile(const QString& path, qint64 limit, ReadFailure* failure = nullptr);

// The plain files and directories of a directory (no hidden entries, no pipes, devices or
// sockets), sorted by name without case. Nullopt when it is no readable directory.
std::optional<std::vector<DirEntry>> listDirectory(const QString& path);

// A host path that other programs can open for the file or directory (the editor, wine):
// on disk the path itself; inside an image a read-only copy under a private temporary
// directory removed when the program ends (a directory is copied with everything below it;
// asking twice gives the same copy). Empty when the path names nothing readable.
QString materialise(const QString& path);

// For a program: its whole directory materialised, and the path of the file's own copy in it,
// so it finds the files beside it.
QString materialiseWithDirectory(const QString& file);

} // namespace files
