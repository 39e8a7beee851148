#include "files/iso_image.h"

#include "files/regular_file.h"

#include <QFile>

#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <algorithm>
#include <set>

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
QString plainName(const char* raw)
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
    if (image->m_imageSize < 17 * ISO_BLOCKSIZE)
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
    image->m_root = Entry{QString(), QByteArray("/"), root->type == iso9660_stat_s::_STAT_DIR,
                          quint32(root->lsn), root->size};
    iso9660_stat_free(root);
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

// Debian's libiso9660 trusts a directory's record lengths, and may read past its buffer on a
// record that runs over a block's end; such a directory never reaches it. The checks are the
// standard's own: records lie within one block, a name, the XA attributes and the
// system-use entries within their record. The caller holds the lock.
bool IsoImage::recordsSound(const Entry& dir) const
{
    const qint64 bytes = (qint64(dir.size) + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE * ISO_BLOCKSIZE;
    if (!inImage(dir.lsn, quint32(bytes)) || !m_file->seek(qint64(dir.lsn) * ISO_BLOCKSIZE))
        return false;
    const QByteArray data = m_file->read(bytes);
    if (data.size() != bytes)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    qint64 at = 0;
    while (at < bytes) {
        const qint64 inBlock = at % ISO_BLOCKSIZE;
        const unsigned len = p[at];
        if (len == 0) {  // the rest of the block is unused
            at += ISO_BLOCKSIZE - inBlock;
            continue;
        }
        const unsigned nameLen = len > 32 ? p[at + 32] : 0;
        if (len < 34 || inBlock + len > ISO_BLOCKSIZE || 33 + nameLen > len)
            return false;
        // System-use entries (Rock Ridge): signature, length, version, each inside the record.
        unsigned su = 33 + nameLen + ((nameLen & 1) == 0 ? 1 : 0);
        // CD-XA discs put 14 bytes of their own first, marked "XA" at their seventh byte.
        if (su + 14 <= len && p[at + su + 6] == 'X' && p[at + su + 7] == 'A')
            su += 14;
        while (su + 4 <= len) {
            const unsigned entry = p[at + su + 2];
            if (p[at + su] == 0)  // padding
                break;
            if (entry < 4 || su + entry > len)
                return false;
            su += entry;
        }
        at += len;
    }
    return true;
}

IsoImage::Listing IsoImage::list(const Entry& dir) const
{
    if (!dir.isDir || !inImage(dir.lsn, dir.size) || dir.size > kMaxDirectoryBytes)
        return nullptr;
    std::lock_guard lock(m_mutex);
    return directory(dir).entries;
}

const IsoImage::Directory& IsoImage::directory(const Entry& dir) const
{
    const auto cached = m_directories.find(dir.rawPath);
    if (cached != m_directories.end())
        return cached->second;

    Directory& made = m_directories[dir.rawPath];
    if (!recordsSound(dir))
        return made;
    CdioISO9660FileList_t* records = iso9660_ifs_readdir(m_iso, dir.rawPath.constData());
    if (!records)
        return made;
    const bool joliet = iso9660_ifs_get_joliet_level(m_iso) != 0;
    std::vector<Entry> entries;
    std::set<QByteArray> rawSeen;
    std::set<QString> shown;
    CdioListNode_t* node;
    _CDIO_LIST_FOREACH (node, records) {
        const auto* st = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
        if (!st)
            continue;
        const QByteArray raw(st->filename);
        // libiso9660 finds a path's directories by their first record of that name; later
        // twins are never what a path names.
        // libiso9660 names directories by paths of these names, so a '/' in one is damage.
        if (raw.isEmpty() || raw.contains('/') || !rawSeen.insert(raw).second)
            continue;
        QString name;
        if (joliet || st->rr.b3_rock == yep)
            name = QString::fromUtf8(raw);
        else
            name = plainName(st->filename);
        const bool isDir = st->type == iso9660_stat_s::_STAT_DIR;
        if (!isSingleName(name) || !shown.insert(name).second)
            continue;
        if (!inImage(quint32(st->lsn), st->size) || (isDir && st->size > kMaxDirectoryBytes))
            continue;
        QByteArray rawPath = dir.rawPath;
        if (!rawPath.endsWith('/'))
            rawPath += '/';
        rawPath += raw;
        entries.push_back(Entry{name, rawPath, isDir, quint32(st->lsn), st->size});
    }
    iso9660_filelist_free(records);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& e : entries)
        made.names.add(e.name);
    made.entries = std::make_shared<const std::vector<Entry>>(std::move(entries));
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

} // namespace files
