#pragma once
// Reading files by the DOS paths the program builds, whether the drive is a directory tree or
// an image file: each call locates the path (dos_path.h) and asks the drive's source. A path
// on no drive, or on a drive that is not there, names nothing.
#include "files/cd_source.h"
#include "files/paths.h"
#include "files/regular_file.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>
#include <vector>

namespace files {

EntryKind entryKind(const DosPath& path);

// The file opened read-only and positioned at its start, without waiting; null when it cannot be.
std::unique_ptr<QIODevice> openForReading(const DosPath& path);

// The whole file, read to the end of its data (nullopt past `limit`, *failure TooLarge).
std::optional<QByteArray> readFile(const DosPath& path, qint64 limit, ReadFailure* failure = nullptr);

// The plain files and directories of a directory, sorted by name without case.
std::optional<std::vector<DirEntry>> listDirectory(const DosPath& path);

// A host path that other programs (the editor, wine) can open for the file or directory: on
// a directory drive the entry itself, on an image drive a read-only copy in a private
// temporary directory (private_directory.h), asking twice gives the same copy. A copy that
// does not fit or could not be written whole is not handed out; `control` says why.
std::optional<HostPath> handOver(const DosPath& path, HandOverControl* control = nullptr);

// For a program: its whole directory handed over, and the path of the file's own copy in it,
// so that it finds the files beside it.
std::optional<HostPath> handOverWithDirectory(const DosPath& path, HandOverControl* control = nullptr);

} // namespace files
