#pragma once
// A drive that is a directory of the host: a mounted CD, a copy of one, or for paths with no
// drive letter the host's whole file system. Names that differ from the entries only in case or
// in trailing blanks and dots find them, since CDs mounted on Linux show names in either case.
#include "files/cd_source.h"

namespace files {

class DirectoryTree : public CdSource {
public:
    explicit DirectoryTree(HostPath root); // absolute and clean

    bool available() const override;
    QStringList resolve(QStringList names, qsizetype known = 0) const override;
    EntryKind kind(const QStringList& names) const override;
    std::unique_ptr<QIODevice> open(const QStringList& names) const override;
    std::optional<QByteArray> read(const QStringList& names, qint64 limit,
                                   ReadFailure* failure) const override;
    std::optional<std::vector<DirEntry>> list(const QStringList& names) const override;
    std::optional<HostPath> handOver(const QStringList& names) const override;
    std::unique_ptr<QFile> openForCopy(const QStringList& names) const override;
    std::optional<HostPath> hostPath(const QStringList& names) const override;

private:
    HostPath at(const QStringList& names) const;

    QString m_root;
};

} // namespace files
