#pragma once
// What a drive holds, read through one interface whichever it is: a directory tree on the host
// (directory_tree.h) or an ISO 9660 image file (image_source.h). The drive map chooses one per
// drive when the drive is set. A place in a source is the list of names below its root; every
// call here takes the names as resolve() gave them.
#include "files/paths.h"
#include "files/regular_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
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

// A file opened for the copier, and the most a copy of it may allow: the read and write bits of
// a POSIX mode, the source's own.
struct CopySource {
    std::unique_ptr<QFile> file;
    unsigned permissions = 0666;
    // The source's bytes in `file`: `length` bytes from `offset` (a file inside an image), or
    // with a length of -1 the whole file, from its start to the end of its data.
    qint64 offset = 0;
    qint64 length = -1;
};

// What a hand-over may be told and what it tells back: a copy out of an image can be stopped
// from another thread, and says why it failed.
struct HandOverControl {
    enum class Failure {
        None,
        Missing, // nothing readable there
        NoRoom, // the copy would not fit the temporary directory's free space
        NotWritten, // the copy could not be written (a full disk, a file-size limit)
        Stopped, // *stop was set
    };
    const std::atomic<bool>* stop = nullptr;
    Failure failure = Failure::None;
    qint64 needed = 0; // NoRoom: what the copy needs ...
    qint64 available = 0; // ... and what is free where it would go
    QString where; // NoRoom, NotWritten: the temporary directory
    QString error; // NotWritten: what the system said

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

class CdSource {
public:
    virtual ~CdSource() = default;

    // The root can be read: a directory that exists, an image that could be opened.
    virtual bool available() const = 0;

    // Each name matched against the entries there as DOS matches names (dos_name.h) and
    // replaced by the entry's own name; from the first name with no entry on, the names are
    // kept as written, so that the result also names files yet to be made. The first `known`
    // names are already the real ones and are not looked at.
    virtual QStringList resolve(QStringList names, qsizetype known = 0) const = 0;

    // A regular file, a directory, or nothing usable (a pipe, a device, a damaged entry of an
    // image are missing).
    virtual EntryKind kind(const QStringList& names) const = 0;

    // The file opened read-only at its start, never waiting; null when it cannot be.
    virtual std::unique_ptr<QIODevice> open(const QStringList& names) const = 0;

    // The whole file, read to the end of its data; nullopt past `limit` (then *failure is
    // TooLarge) or when it cannot be read.
    virtual std::optional<QByteArray> read(const QStringList& names, qint64 limit,
                                           ReadFailure* failure) const = 0;

    // The plain files and directories of a directory (no hidden entries, no pipes, devices or
    // sockets), sorted by name without case; a file that is there but cannot be read (a link
    // out of the CD, a damaged record of an image) is listed as a file. Nullopt when it is no
    // readable directory.
    virtual std::optional<std::vector<DirEntry>> list(const QStringList& names) const = 0;

    // When the file last changed, as far as the source can tell: in a tree the file's own time,
    // in an image the image file's, since a changed image may have changed any file in it.
    // Invalid when nothing is there.
    virtual QDateTime lastModified(const QStringList& names) const = 0;

    // A host path that another program (the editor, wine) can open for the file or directory:
    // in a tree the entry itself; in an image a read-only private copy (a directory with
    // everything below it, no directory of it writable). Nullopt when there is nothing
    // readable there, or when the copy does not fit or could not be written whole: a copy
    // that failed is never handed out. `control`, where given, is told why.
    virtual std::optional<HostPath> handOver(const QStringList& names,
                                             HandOverControl* control = nullptr) const = 0;

    // The file as a regular file of the host opened for reading, for the copier, which copies
    // from one descriptor to another; no file when it cannot be.
    virtual CopySource openForCopy(const QStringList& names) const = 0;

    // The place on the host's own file system: for a tree its root and the names, whether
    // anything is there or not; nullopt inside an image, which has no place there.
    virtual std::optional<HostPath> hostPath(const QStringList& names) const = 0;

    // For a program: its whole directory handed over, then the file itself, so that it finds
    // the files beside it.
    std::optional<HostPath> handOverWithDirectory(const QStringList& names,
                                                  HandOverControl* control = nullptr) const;

protected:
    static void sortByNameCaseless(std::vector<DirEntry>& entries);
};

} // namespace files
