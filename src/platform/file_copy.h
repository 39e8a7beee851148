#pragma once
// Copying files into a directory, making one directory level, and listing a directory the way
// the desktop's file and directory lists show it. All paths here are host paths.
#include <QHash>
#include <QString>
#include <QStringList>

namespace platform::fs {

bool isDirectory(const QString& hostPath);

// Makes one directory; its parent must exist. True when it was made.
bool makeDirectory(const QString& hostPath);

// What the file and directory lists show of a directory: plain files (a link to one counts)
// and subdirectories, no hidden entries, no pipes, sockets or devices, each sorted by name
// without regard to case. Empty when the directory cannot be read.
struct DirectoryListing {
    QStringList files;
    QStringList directories;
};
DirectoryListing listDirectory(const QString& hostPath);

// Copies files into one existing directory. A copy is written under a temporary name in that
// directory and renamed over the old file only once complete, so a failed or interrupted copy
// never leaves part of a file under the final name and never loses the old one.
// Names are matched as the path layer matches them (exact first, then without case and without
// trailing blanks and dots) against one listing taken at the start, so copying a thousand
// files costs one listing, not one per file.
class CopyTarget {
public:
    explicit CopyTarget(const QString& hostDirectory);
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    // The source, opened only if it is a regular file and without waiting, copied to `name`
    // (one component). False when anything failed; the directory then holds what it held.
    bool copyIn(const QString& sourceHostPath, const QString& name);

private:
    // The entry that name stands for, or empty when the listing holds none.
    QString existingName(const QString& name) const;
    void remember(const QString& name);

    QString m_dir;
    int m_dirHandle = -1;  // opened on the first copy, kept for the rest
    QHash<QString, QString> m_exact;   // real names
    QHash<QString, QString> m_folded;  // name without trailing blanks/dots, case-folded -> real
};

} // namespace platform::fs
