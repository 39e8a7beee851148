#pragma once
// Copying files into a directory and making one directory level. All paths here are host
// paths. (Listing a directory, on disk or in a CD image, is file_access.h's.)
#include <QHash>
#include <QString>
#include <QStringList>

namespace files {

bool isDirectory(const QString& hostPath);

// Makes one directory; its parent must exist. True when it was made.
bool makeDirectory(const QString& hostPath);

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

} // namespace files
