#pragma once
// Copying CD files into a directory of the host, and making one directory level there.
#include "files/dos_name.h"
#include "files/paths.h"

#include <QString>

namespace files {

bool isDirectory(const HostPath& path);

// Makes one directory; its parent must exist. True when it was made.
bool makeDirectory(const HostPath& path);

// Copies files into one existing directory. A copy is written under a temporary name in that
// directory and renamed over the old file only once complete, so a failed or interrupted copy
// never leaves part of a file under the final name and never loses the old one.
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
    // anything failed; the directory then holds what it held.
    bool copyIn(const DosPath& source, const QString& name);

private:
    QString m_dir;
    int m_dirHandle = -1;  // opened on the first copy, kept for the rest
    DosNameIndex m_names;  // the directory's entries, and the files copied in since
};

} // namespace files
