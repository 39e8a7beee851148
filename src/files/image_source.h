#pragma once
// A drive that is an ISO 9660 image file (iso_image.h), read in place. What another program must
// open is handed over as a read-only copy in a private temporary directory of this process,
// removed when the program ends.
#include "files/cd_source.h"
#include "files/iso_image.h"

#include <QChar>

#include <atomic>
#include <memory>

namespace files {

class ImageSource : public CdSource {
public:
    // Null when the file is no readable image; *why then says what is wrong. The letter names
    // the drive's private copies.
    static std::shared_ptr<const ImageSource> open(QChar letter, const HostPath& file, QString* why);
    ~ImageSource() override;

    bool available() const override { return true; }
    QStringList resolve(QStringList names, qsizetype known = 0) const override;
    EntryKind kind(const QStringList& names) const override;
    std::unique_ptr<QIODevice> open(const QStringList& names) const override;
    std::optional<QByteArray> read(const QStringList& names, qint64 limit,
                                   ReadFailure* failure) const override;
    std::optional<std::vector<DirEntry>> list(const QStringList& names) const override;
    QDateTime lastModified(const QStringList& names) const override;
    std::optional<HostPath> handOver(const QStringList& names, HandOverControl* control) const override;
    CopySource openForCopy(const QStringList& names) const override;
    std::optional<HostPath> hostPath(const QStringList&) const override { return std::nullopt; }

private:
    ImageSource(QChar letter, HostPath file, std::shared_ptr<const IsoImage> image);
    QString privateCopyPath(const std::vector<IsoImage::Entry>& along) const;

    QChar m_letter;
    HostPath m_file;
    std::shared_ptr<const IsoImage> m_image;
    mutable std::atomic<int> m_copiesNumber{0}; // this image's place among the private copies
};

} // namespace files
