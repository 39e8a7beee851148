#include "files/image_source.h"

#include "files/iso_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

namespace files {

namespace {

// A file of an image read as a device; unbuffered, so that pos() is where the next read starts.
class ImageFile : public QIODevice {
public:
    ImageFile(std::shared_ptr<const IsoImage> image, IsoImage::Entry entry)
        : m_image(std::move(image)), m_entry(std::move(entry))
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_entry.size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return m_image->read(m_entry, pos(), data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const IsoImage> m_image;
    IsoImage::Entry m_entry;
};

// The private directory for copies handed to other programs, removed at exit.
QString copiesRoot()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvolin-cd-XXXXXX"));
        if (!dir->isValid()) {
            dir.reset();
            return {};
        }
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir->path();
}

// Everything one directory copy may write: loops and shared extents in a damaged image could
// otherwise make it copy without end.
struct CopyBudget {
    qint64 bytes;
    int entries = 100000;
    std::set<quint32> dirsSeen;
};

bool copyFile(const IsoImage& image, const IsoImage::Entry& file, const QString& target, CopyBudget* budget)
{
    if (QFile::exists(target))
        return true;
    if (budget) {
        if (--budget->entries < 0 || budget->bytes < file.size)
            return false;
        budget->bytes -= file.size;
    }
    const QString part = target + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    qint64 at = 0;
    bool ok = true;
    while (ok && at < file.size) {
        const qint64 got = image.read(file, at, chunk.data(), chunk.size());
        ok = got > 0 && out.write(chunk.constData(), got) == got;
        at += got;
    }
    out.close();
    ok = ok && out.error() == QFileDevice::NoError &&
         QFile::setPermissions(part, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) &&
         QFile::rename(part, target);
    if (!ok)
        QFile::remove(part);
    return ok;
}

bool copyDirectory(const IsoImage& image, const IsoImage::Entry& dir, const QString& target,
                   CopyBudget& budget, int depth)
{
    if (depth > 64 || !budget.dirsSeen.insert(dir.lsn).second || --budget.entries < 0)
        return false;
    const auto entries = image.list(dir);
    if (!entries || !QDir().mkpath(target))
        return false;
    bool ok = true;
    for (const IsoImage::Entry& e : *entries) {
        const QString to = target + u'/' + e.name;
        // A damaged entry is a missing file; the rest of the directory is still handed out.
        if (e.isDir)
            ok = copyDirectory(image, e, to, budget, depth + 1) && ok;
        else
            ok = copyFile(image, e, to, &budget) && ok;
    }
    return ok;
}

// The entries along a path of names below the root, the root first; nullopt when one of them
// is not there.
std::optional<std::vector<IsoImage::Entry>> entriesAlong(const IsoImage& image, const QStringList& names)
{
    std::vector<IsoImage::Entry> along{image.root()};
    along.reserve(size_t(names.size()) + 1);
    for (const QString& name : names) {
        std::optional<IsoImage::Entry> next = image.find(along.back(), name);
        if (!next)
            return std::nullopt;
        along.push_back(std::move(*next));
    }
    return along;
}

std::optional<IsoImage::Entry> entryAt(const IsoImage& image, const QStringList& names)
{
    std::optional<std::vector<IsoImage::Entry>> along = entriesAlong(image, names);
    if (!along)
        return std::nullopt;
    return std::move(along->back());
}

} // namespace

std::shared_ptr<const ImageSource> ImageSource::open(QChar letter, const HostPath& file, QString* why)
{
    std::shared_ptr<const IsoImage> image = IsoImage::open(file, why);
    if (!image)
        return nullptr;
    return std::shared_ptr<const ImageSource>(new ImageSource(letter.toUpper(), file, std::move(image)));
}

ImageSource::ImageSource(QChar letter, HostPath file, std::shared_ptr<const IsoImage> image)
    : m_letter(letter), m_file(std::move(file)), m_image(std::move(image))
{
}

QDateTime ImageSource::lastModified(const QStringList& names) const
{
    if (!entryAt(*m_image, names))
        return {};
    return QFileInfo(m_file.path()).lastModified();
}

ImageSource::~ImageSource() = default;

QStringList ImageSource::resolve(QStringList names, qsizetype) const
{
    std::optional<IsoImage::Entry> at = m_image->root();
    for (QString& name : names) {
        if (!at)
            break;
        at = m_image->find(*at, name);
        if (at)
            name = at->name;
    }
    return names;
}

EntryKind ImageSource::kind(const QStringList& names) const
{
    const std::optional<IsoImage::Entry> e = entryAt(*m_image, names);
    if (!e)
        return EntryKind::Missing;
    return e->isDir ? EntryKind::Directory : EntryKind::File;
}

std::unique_ptr<QIODevice> ImageSource::open(const QStringList& names) const
{
    std::optional<IsoImage::Entry> e = entryAt(*m_image, names);
    if (!e || e->isDir)
        return nullptr;
    auto file = std::make_unique<ImageFile>(m_image, std::move(*e));
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

std::optional<QByteArray> ImageSource::read(const QStringList& names, qint64 limit,
                                            ReadFailure* failure) const
{
    if (failure)
        *failure = ReadFailure::NotReadable;
    const std::optional<IsoImage::Entry> e = entryAt(*m_image, names);
    if (!e || e->isDir)
        return std::nullopt;
    if (e->size > limit) {
        if (failure)
            *failure = ReadFailure::TooLarge;
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(e->size), Qt::Uninitialized);
    if (m_image->read(*e, 0, bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    if (failure)
        *failure = ReadFailure::None;
    return bytes;
}

std::optional<std::vector<DirEntry>> ImageSource::list(const QStringList& names) const
{
    const std::optional<IsoImage::Entry> e = entryAt(*m_image, names);
    if (!e)
        return std::nullopt;
    const auto entries = m_image->list(*e);
    if (!entries)
        return std::nullopt;
    std::vector<DirEntry> out;
    out.reserve(entries->size());
    for (const IsoImage::Entry& entry : *entries)
        out.push_back(DirEntry{entry.name, entry.isDir, entry.size});
    // Shown as files that cannot be read, as a link out of a tree is.
    for (const QString& name : m_image->damagedFiles(*e))
        out.push_back(DirEntry{name, false, 0});
    sortByNameCaseless(out);
    return out;
}

// Under the copies' root, a directory for each image: the drive's letter, and a number for
// every image after the first, so that a later image on the same letter never finds the copies
// of an earlier one. Below it the names as the image holds them, so the copy has the CD's own
// layout.
QString ImageSource::privateCopyPath(const std::vector<IsoImage::Entry>& along) const
{
    const QString root = copiesRoot();
    if (root.isEmpty())
        return {};
    static std::atomic<int> images{0};
    int number = m_copiesNumber.load();
    if (number == 0) {
        const int fresh = ++images;
        number = m_copiesNumber.compare_exchange_strong(number, fresh) ? fresh : number;
    }
    QString path = root + u'/' + m_letter;
    if (number > 1)
        path += u'-' + QString::number(number);
    for (size_t i = 1; i < along.size(); ++i)
        path += u'/' + along[i].name;
    return path;
}

std::optional<HostPath> ImageSource::handOver(const QStringList& names) const
{
    const auto along = entriesAlong(*m_image, names);
    if (!along)
        return std::nullopt;
    const IsoImage::Entry* e = &along->back();
    const QString target = privateCopyPath(*along);
    if (target.isEmpty() || !QDir().mkpath(target.section(u'/', 0, -2)))
        return std::nullopt;
    if (e->isDir) {
        CopyBudget budget{m_image->imageSize()};
        copyDirectory(*m_image, *e, target, budget, 0);
        if (!QFile::exists(target))
            return std::nullopt;
    } else if (!copyFile(*m_image, *e, target, nullptr)) {
        return std::nullopt;
    }
    return HostPath(target);
}

CopySource ImageSource::openForCopy(const QStringList& names) const
{
    // Read straight from the image by extent: no private copy first, and one lookup per file.
    // The entry's mode is what Rock Ridge recorded, if anything.
    const std::optional<IsoImage::Entry> entry = entryAt(*m_image, names);
    if (!entry || entry->isDir)
        return {};
    CopySource source;
    source.file = m_image->shareFile();
    if (!source.file)
        return {};
    source.permissions = entry->mode ? entry->mode & 0666 : 0666;
    source.offset = IsoImage::dataOffset(*entry);
    source.length = entry->size;
    return source;
}

} // namespace files
