#pragma once
// An ISO 9660 CD image read in place: opened once, read only, each directory and file read by
// its extent when asked for, never unpacked. Names are the ones a mounted CD shows: Joliet or
// Rock Ridge names when the image has them, otherwise the plain ISO 9660 names without their
// ";1" version and without the dot of a name that has no extension.
#include "files/dos_name.h"
#include "files/paths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QtGlobal>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QFile;
typedef struct _iso9660_s iso9660_t; // NOLINT(bugprone-reserved-identifier): libiso9660's own name

namespace files {

class IsoImage {
public:
    struct Entry {
        QString name; // as shown
        bool isDir = false;
        quint32 lsn = 0;
        quint32 size = 0;
        quint32 mode = 0; // the POSIX mode Rock Ridge recorded, 0 where none was
    };

    // Null when the file is no readable ISO 9660 image (not a regular file, no volume
    // descriptor, truncated, a root directory outside the image); *why then says what is wrong.
    static std::shared_ptr<IsoImage> open(const HostPath& file, QString* why = nullptr);
    ~IsoImage();
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;

    qint64 imageSize() const { return m_imageSize; }
    const Entry& root() const { return m_root; }

    // The entries of a directory sorted by name, "." and ".." left out, each damaged record
    // too; null when the directory cannot be read (its extent lies outside the image). Each
    // directory is read once and kept.
    using Listing = std::shared_ptr<const std::vector<Entry>>;
    Listing list(const Entry& dir) const;

    // The names of dir's files whose records are damaged (the data outside the image): they
    // are in no listing and nothing finds them, but a list of what a directory holds shows
    // them, so that a file that cannot be read is not silently left out.
    QStringList damagedFiles(const Entry& dir) const;

    // The entry of dir that a DOS name stands for (dos_name.h).
    std::optional<Entry> find(const Entry& dir, const QString& name) const;

    // Up to len bytes of a file from offset; -1 when the file cannot be read.
    qint64 read(const Entry& file, qint64 offset, char* data, qint64 len) const;

    // The image file opened once more for a copier that reads a file's bytes itself, at its
    // own offsets (the same open file, never another one under the name); null when it cannot
    // be. The file's bytes are file.size bytes from dataOffset(file).
    std::unique_ptr<QFile> shareFile() const;
    static qint64 dataOffset(const Entry& file);

    // Largest directory extent read; a CD directory of thousands of entries needs well under 1 MB.
    static constexpr quint32 kMaxDirectoryBytes = 16u * 1024 * 1024;

private:
    IsoImage() = default;
    bool inImage(quint32 lsn, quint32 size) const;
    QByteArray readAt(qint64 offset, qint64 bytes) const; // the caller holds the lock
    struct RockRidge {
        QByteArray name;
        bool named = false;
        bool relocated = false;
        quint32 mode = 0;
    };
    RockRidge rockRidge(QByteArray area) const;

    std::unique_ptr<QFile> m_file; // the image's data, read by extent
    iso9660_t* m_iso = nullptr; // libiso9660 over the same file, for the volume descriptors
    bool m_joliet = false; // the directories are Joliet's, their names UCS-2
    qint64 m_imageSize = 0;
    Entry m_root;
    mutable std::mutex m_mutex; // libiso9660 and the file position are shared by every reader
    struct Directory {
        Listing entries;
        DosNameIndex names;
        QStringList damaged;
    };
    const Directory& directory(const Entry& dir) const; // the caller holds the lock
    mutable std::map<quint32, Directory> m_directories; // by extent
};

} // namespace files
