#pragma once
// Copying CD files into a directory of the host, and making one directory level there.
#include "files/dos_name.h"
#include "files/paths.h"

#include <QSet>
#include <QString>

namespace files {

bool isDirectory(const HostPath& path);

// Makes one directory; its parent must exist. True when it was made.
bool makeDirectory(const HostPath& path);

// Copies files into one existing directory. A copy is written as a file with no name (where the
// file system has such files) or under a hidden temporary name in that directory, and takes its
// final name only once complete, so a failed or interrupted copy never leaves part of a file
// under the final name and never loses the old one. The hidden files that copies killed on the
// way left behind are removed when the next copy into the directory begins.
// Names are matched as DOS matches them (dos_name.h) against one listing taken at the start,
// so copying a thousand files costs one listing, not one per file.
class CopyTarget {
public:
    explicit CopyTarget(const HostPath& directory);
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    // The source, on the CD or the disk, opened only if it is a regular file and without
    // waiting, copied to `name` (one name, its trailing blanks and dots dropped). False when
    // anything failed, and when `name` stands for a file that this target has already copied
    // in (two sources whose names differ only in case, or in trailing blanks and dots): the
    // directory then holds what it held.
    bool copyIn(const DosPath& source, const QString& name);

private:
    bool openDirectory();

    QString m_dir;
    int m_dirHandle = -1;
    DosNameIndex m_names; // the directory's entries, and the files copied in since
    QSet<QString> m_copied; // the entries this target has written
};

} // namespace files
