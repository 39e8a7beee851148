#include "files/iso_image.h"

#include "files/regular_file.h"

#include <QFile>
#include <QtEndian>

#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <algorithm>
#include <set>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {

namespace {

// libcdio reports damage on standard error by default; a damaged image says so in one line
// of ours, and a damaged file inside it is just a missing file.
void quiet(cdio_log_level_t, const char*) {}

void silenceLibcdio()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(quiet); });
}

// The plain ISO 9660 name as a mounted CD shows it: "README.;1" is "README".
QString plainName(const QByteArray& raw)
{
    QString name = QString::fromLatin1(raw);
    const qsizetype semi = name.indexOf(u';');
    if (semi >= 0)
        name.truncate(semi);
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

} // namespace

std::shared_ptr<IsoImage> IsoImage::open(const HostPath& file, QString* why)
{
    auto fail = [why](const char* text) -> std::shared_ptr<IsoImage> {
        if (why)
            *why = QString::fromLatin1(text);
        return nullptr;
    };
    silenceLibcdio();
    std::shared_ptr<IsoImage> image(new IsoImage);
    image->m_file = openRegularFile(file);
    if (!image->m_file)
        return fail("cannot be read");
    image->m_imageSize = image->m_file->size();
    if (image->m_imageSize < qint64(17) * ISO_BLOCKSIZE)
        return fail("is no ISO 9660 image");
#ifdef Q_OS_LINUX
    // libiso9660 opens by name; through the descriptor it reads the very file checked above.
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(image->m_file->handle());
    image->m_iso = iso9660_open_ext(name.constData(), ISO_EXTENSION_ALL);
    if (!image->m_iso)
#endif
        image->m_iso = iso9660_open_ext(QFile::encodeName(file.path()).constData(), ISO_EXTENSION_ALL);
    if (!image->m_iso)
        return fail("is no ISO 9660 image");
    iso9660_pvd_t pvd;
    if (!iso9660_ifs_read_pvd(image->m_iso, &pvd) || iso9660_get_pvd_block_size(&pvd) != ISO_BLOCKSIZE)
        return fail("is no ISO 9660 image");
    const qint64 blocks = iso9660_get_pvd_space_size(&pvd);
    if (blocks <= 0 || blocks * ISO_BLOCKSIZE > image->m_imageSize)
        return fail("is truncated");
    iso9660_stat_t* root = iso9660_ifs_stat(image->m_iso, "/");
    if (!root)
        return fail("has no readable root directory");
    image->m_root = Entry{QString(), root->type == iso9660_stat_s::_STAT_DIR, quint32(root->lsn), root->size};
    iso9660_stat_free(root);
    image->m_joliet = iso9660_ifs_get_joliet_level(image->m_iso) != 0;
    if (!image->m_root.isDir || !image->inImage(image->m_root.lsn, image->m_root.size) ||
        image->m_root.size > kMaxDirectoryBytes || !image->list(image->m_root))
        return fail("has no readable root directory");
    return image;
}

IsoImage::~IsoImage()
{
    if (m_iso)
        iso9660_close(m_iso);
}

bool IsoImage::inImage(quint32 lsn, quint32 size) const
{
    return qint64(lsn) * ISO_BLOCKSIZE + qint64(size) <= m_imageSize;
}

IsoImage::Listing IsoImage::list(const Entry& dir) const
{
    if (!dir.isDir || !inImage(dir.lsn, dir.size) || dir.size > kMaxDirectoryBytes)
        return nullptr;
    std::lock_guard lock(m_mutex);
    return directory(dir).entries;
}

QByteArray IsoImage::readAt(qint64 offset, qint64 bytes) const
{
    if (offset < 0 || bytes < 0 || offset + bytes > m_imageSize || !m_file->seek(offset))
        return {};
    QByteArray data = m_file->read(bytes);
    return data.size() == bytes ? data : QByteArray();
}

// The Rock Ridge entries of a record's system-use area that name it: its NM pieces, and whether
// it is the stand-in of a relocated directory (RE). Continuation areas (CE) are followed, a few
// at most, each within one block of the image. The caller holds the lock.
IsoImage::RockRidge IsoImage::rockRidge(QByteArray area) const
{
    RockRidge out;
    for (int areas = 0; areas < 8 && !area.isEmpty(); ++areas) {
        const auto* p = reinterpret_cast<const unsigned char*>(area.constData());
        const qsizetype n = area.size();
        qint64 next = -1;
        quint32 nextLength = 0;
        for (qsizetype at = 0; at + 4 <= n;) {
            const unsigned length = p[at + 2];
            if (p[at] == 0 || length < 4 || at + length > n)
                break;
            const char a = char(p[at]), b = char(p[at + 1]);
            if (a == 'N' && b == 'M' && length >= 5) {
                // Flags 2 and 4 stand for "." and "..", which no listing shows.
                if ((p[at + 4] & 6) == 0) {
                    out.name.append(reinterpret_cast<const char*>(p + at + 5), length - 5);
                    out.named = true;
                }
            } else if (a == 'P' && b == 'X' && length >= 36) {
                out.mode = qFromLittleEndian<quint32>(p + at + 4);
            } else if (a == 'R' && b == 'E') {
                out.relocated = true;
            } else if (a == 'C' && b == 'E' && length >= 28) {
                const quint32 block = qFromLittleEndian<quint32>(p + at + 4);
                const quint32 offset = qFromLittleEndian<quint32>(p + at + 12);
                nextLength = qFromLittleEndian<quint32>(p + at + 20);
                if (offset < ISO_BLOCKSIZE && nextLength <= ISO_BLOCKSIZE - offset)
                    next = qint64(block) * ISO_BLOCKSIZE + offset;
            } else if (a == 'S' && b == 'T') {
                break;
            }
            at += length;
        }
        area = next < 0 ? QByteArray() : readAt(next, nextLength);
    }
    return out;
}

// The directory's records read one by one. A damaged record costs that entry alone: a name
// that cannot be read (a Joliet name of odd length), an extent outside the image. A record whose
// length cannot be right leaves nothing to find the next one by in its block, which then ends
// there; records never cross a block. The caller holds the lock.
const IsoImage::Directory& IsoImage::directory(const Entry& dir) const
{
    const auto cached = m_directories.find(dir.lsn);
    if (cached != m_directories.end())
        return cached->second;

    Directory& made = m_directories[dir.lsn];
    const qint64 bytes = (qint64(dir.size) + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE * ISO_BLOCKSIZE;
    const QByteArray data = readAt(qint64(dir.lsn) * ISO_BLOCKSIZE, bytes);
    if (data.size() != bytes)
        return made;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    std::vector<Entry> entries;
    std::set<QString> shown;
    std::set<QString> damaged;
    bool afterPart = false; // the record before was a part of a file of several extents
    for (qint64 at = 0; at < bytes;) {
        const qint64 inBlock = at % ISO_BLOCKSIZE;
        const unsigned length = p[at];
        if (length < 34 || inBlock + length > ISO_BLOCKSIZE) { // 0: the rest of the block is unused
            at += ISO_BLOCKSIZE - inBlock;
            continue;
        }
        const unsigned char* record = p + at;
        at += length;
        const unsigned nameLength = record[32];
        if (nameLength == 0 || 33 + nameLength > length)
            continue;
        const unsigned char flags = record[25];
        // A file of several extents, each but the last flagged: larger than any CD holds.
        const bool part = (flags & 0x80) != 0 || afterPart;
        afterPart = (flags & 0x80) != 0;
        if (part)
            continue;
        const unsigned char* rawName = record + 33;
        if (nameLength == 1 && (rawName[0] == 0 || rawName[0] == 1))
            continue; // "." and ".."

        QString name;
        quint32 mode = 0;
        if (m_joliet) {
            if (nameLength % 2 != 0)
                continue;
            name.resize(nameLength / 2);
            for (unsigned i = 0; i < nameLength / 2; ++i)
                name[i] = QChar(char16_t((rawName[size_t(2) * i] << 8) | rawName[size_t(2) * i + 1]));
        } else {
            // System-use entries follow the name and its padding byte; CD-XA discs put 14 bytes
            // of their own first, marked "XA" at their seventh byte.
            unsigned su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
            if (su + 14 <= length && record[su + 6] == 'X' && record[su + 7] == 'A')
                su += 14;
            const RockRidge rr =
                su < length ? rockRidge(QByteArray(reinterpret_cast<const char*>(record + su), length - su))
                            : RockRidge();
            if (rr.relocated)
                continue;
            name = rr.named ? QString::fromUtf8(rr.name)
                            : plainName(QByteArray(reinterpret_cast<const char*>(rawName), nameLength));
            mode = rr.mode;
        }
        const bool isDir = (flags & 0x02) != 0;
        const quint32 lsn = qFromLittleEndian<quint32>(record + 2);
        const quint32 size = qFromLittleEndian<quint32>(record + 10);
        if (!isSingleName(name))
            continue;
        if (!inImage(lsn, size) || (isDir && size > kMaxDirectoryBytes)) {
            if (!isDir)
                damaged.insert(name);
            continue;
        }
        if (!shown.insert(name).second)
            continue;
        entries.push_back(Entry{name, isDir, lsn, size, mode});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& e : entries)
        made.names.add(e.name);
    made.entries = std::make_shared<const std::vector<Entry>>(std::move(entries));
    for (const QString& name : damaged)
        if (!shown.count(name))
            made.damaged.append(name);
    return made;
}

std::optional<IsoImage::Entry> IsoImage::find(const Entry& dir, const QString& name) const
{
    if (!dir.isDir || !inImage(dir.lsn, dir.size) || dir.size > kMaxDirectoryBytes)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const Directory& d = directory(dir);
    const std::optional<QString> found = d.names.find(name);
    if (!d.entries || !found)
        return std::nullopt;
    // Names in a listing are unique and sorted.
    const auto it = std::lower_bound(d.entries->begin(), d.entries->end(), *found,
                                     [](const Entry& e, const QString& n) { return e.name < n; });
    return *it;
}

QStringList IsoImage::damagedFiles(const Entry& dir) const
{
    if (!dir.isDir || !inImage(dir.lsn, dir.size) || dir.size > kMaxDirectoryBytes)
        return {};
    std::lock_guard lock(m_mutex);
    return directory(dir).damaged;
}

qint64 IsoImage::read(const Entry& file, qint64 offset, char* data, qint64 len) const
{
    if (file.isDir || offset < 0 || len < 0 || !inImage(file.lsn, file.size))
        return -1;
    if (offset >= file.size || len == 0)
        return 0;
    len = std::min<qint64>(len, file.size - offset);
    std::lock_guard lock(m_mutex);
    if (!m_file->seek(qint64(file.lsn) * ISO_BLOCKSIZE + offset))
        return -1;
    qint64 have = 0;
    while (have < len) {
        const qint64 got = m_file->read(data + have, len - have);
        if (got <= 0)
            return got < 0 ? -1 : have;
        have += got;
    }
    return have;
}

std::unique_ptr<QFile> IsoImage::shareFile() const
{
#ifdef Q_OS_UNIX
    const int fd = ::fcntl(m_file->handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
#else
    return nullptr;
#endif
}

qint64 IsoImage::dataOffset(const Entry& file) { return qint64(file.lsn) * ISO_BLOCKSIZE; }

} // namespace files
