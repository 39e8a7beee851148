#pragma once
// A drive that is a directory of the host: a mounted CD, a copy of one, or for paths with no
// drive letter the host's whole file system. Names that differ from the entries only in case or
// in trailing blanks and dots find them, since CDs mounted on Linux show names in either case.
// The tree of the CD's root keeps links inside: a link whose target lies outside the root is
// not followed, what it leads to is missing for every read, and a listing shows it as a file of
// no size that cannot be opened.
#include "files/cd_source.h"

#include <mutex>

namespace files {

class DirectoryTree : public CdSource {
public:
    enum class Links { Followed, KeptInside };
    explicit DirectoryTree(const HostPath& root, Links links = Links::Followed); // absolute and clean

    bool available() const override;
    QStringList resolve(QStringList names, qsizetype known = 0) const override;
    EntryKind kind(const QStringList& names) const override;
    std::unique_ptr<QIODevice> open(const QStringList& names) const override;
    std::optional<QByteArray> read(const QStringList& names, qint64 limit,
                                   ReadFailure* failure) const override;
    std::optional<std::vector<DirEntry>> list(const QStringList& names) const override;
    QDateTime lastModified(const QStringList& names) const override;
    std::optional<HostPath> handOver(const QStringList& names, HandOverControl* control) const override;
    CopySource openForCopy(const QStringList& names) const override;
    std::optional<HostPath> hostPath(const QStringList& names) const override;

private:
    HostPath at(const QStringList& names) const;
    std::unique_ptr<QFile> openInside(const QStringList& names, unsigned* permissions = nullptr) const;
    // Whether a place, with every link followed, lies inside the root; always where links are
    // followed.
    bool leadsInside(const QString& host) const;
    bool opensInside(const QFile& file) const;
    bool inside(const QString& real) const;

    QString m_root;
    Links m_links;
    mutable std::mutex m_mutex;
    mutable QString m_realRoot; // the root with its links followed, once it exists
};

} // namespace files
