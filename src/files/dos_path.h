#pragma once
// DOS paths read against the drive map: where a path the program built lies, and the DOS form
// of a host path for display.
#include "files/cd_source.h"
#include "files/drive_map.h"
#include "files/paths.h"

#include <QChar>
#include <QStringList>

#include <memory>
#include <optional>

namespace files {

// A place that a DOS path names: a drive (or, off every drive, the host's own file system) and
// the names below its root. Each name that exists is the entry's own name; the rest are kept
// as written, so a place may also name a file yet to be made.
class Location {
public:
    // The source's root lies `base` names below the drive's root (the CD's own tree).
    Location(QChar drive, std::shared_ptr<const CdSource> source, QStringList names, qsizetype base = 0);

    QChar drive() const { return m_drive; } // null off every drive
    const QStringList& names() const { return m_names; }
    const std::shared_ptr<const CdSource>& source() const { return m_source; }
    // "D:\OVERVIEW\TOOL.TXT"; off every drive the host path.
    DosPath dosPath() const;
    // Where the place lies on the host's file system; nullopt inside an image.
    std::optional<HostPath> hostPath() const { return m_source->hostPath(m_inSource); }

    EntryKind kind() const { return m_source->kind(m_inSource); }
    std::unique_ptr<QIODevice> open() const { return m_source->open(m_inSource); }
    std::optional<QByteArray> read(qint64 limit, ReadFailure* failure = nullptr) const
    {
        return m_source->read(m_inSource, limit, failure);
    }
    std::optional<std::vector<DirEntry>> list() const { return m_source->list(m_inSource); }
    QDateTime lastModified() const { return m_source->lastModified(m_inSource); }
    std::optional<HostPath> handOver(HandOverControl* control = nullptr) const
    {
        return m_source->handOver(m_inSource, control);
    }
    std::optional<HostPath> handOverWithDirectory(HandOverControl* control = nullptr) const
    {
        return m_source->handOverWithDirectory(m_inSource, control);
    }
    CopySource openForCopy() const { return m_source->openForCopy(m_inSource); }

private:
    QChar m_drive;
    std::shared_ptr<const CdSource> m_source;
    QStringList m_names;
    QStringList m_inSource; // the names below the source's root
};

// Where a DOS path lies; nullopt when it names a drive with no entry, or one whose image could
// not be read. "X:name" is read from the drive's root, '\' and '/' both separate names, "."
// is nothing and ".." never climbs above a drive's root; trailing blanks and dots of a name
// are not part of it. A path without a drive letter is a host path, relative ones below the
// working directory. The working directory names itself in its own case even in a path that
// writes it in another (StartDir is lower-cased), rather than a sibling whose name differs
// only in case. The answer depends on nothing but the arguments and the file system.
std::optional<Location> locate(const DosPath& path, const DriveMap& map, const HostPath& workingDirectory);
// The same with the program's drive map and the process's current directory, and below the CD's
// root (setCdRoot) read through the CD's own tree, which follows no link out of it.
std::optional<Location> locate(const DosPath& path);

// The CD's root as the configuration names it ("" for none). A CD on a directory drive is read
// below it as a tree of its own: a link on the CD whose target lies outside that root is not
// followed for any read, listing, copy or hand-over.
void setCdRoot(const DosPath& root);

// Where a DOS path lies on the host's file system: on a directory drive or off every drive.
// Nullopt on a drive with no entry and on an image drive.
std::optional<HostPath> hostPath(const DosPath& path);

// A host path in its DOS form where a directory drive's root holds it (the longest root wins),
// otherwise the host path itself.
DosPath dosPath(const HostPath& host);
DosPath dosPath(const HostPath& host, const DriveMap& map);

// The process's current directory in DOS form where a drive holds it.
DosPath currentDirectory();

} // namespace files
