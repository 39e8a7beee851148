#include "files/file_access.h"

#include "files/dos_path.h"
#include "files/iso_image.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

namespace files {

namespace {

namespace stdfs = std::filesystem;

stdfs::path nativeName(const QString& p)
{
#ifdef Q_OS_WIN
    return stdfs::path(p.toStdWString());
#else
    return stdfs::path(QFile::encodeName(p).toStdString());
#endif
}

struct InImage {
    QChar letter;
    std::shared_ptr<const IsoImage> image;  // null: the image could not be read
    QString relative;                       // below the image's root, '/' separated
    std::optional<IsoImage::Entry> entry;   // what it names, if anything
};

std::optional<InImage> inImage(const QString& host)
{
    if (host.isEmpty())
        return std::nullopt;
    const DriveMap& map = driveMap();
    for (const auto& [letter, root] : map.entries()) {
        if (!map.isImage(letter))
            continue;
        if (host != root && !(host.startsWith(root) && host[root.size()] == u'/'))
            continue;
        InImage at{letter, map.image(letter), host.mid(root.size()), std::nullopt};
        if (at.image)
            at.entry = at.image->lookup(at.relative);
        return at;
    }
    return std::nullopt;
}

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

EntryKind diskKind(const QString& host)
{
    std::error_code ec;
    const stdfs::file_status st = stdfs::status(nativeName(host), ec);
    if (ec)
        return EntryKind::Missing;
    if (stdfs::is_regular_file(st))
        return EntryKind::File;
    if (stdfs::is_directory(st))
        return EntryKind::Directory;
    return EntryKind::Missing;
}

void sortCaseless(std::vector<DirEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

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

bool copyFile(const IsoImage& image, const IsoImage::Entry& file, const QString& target,
              CopyBudget* budget)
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

// The directory under the copies' root that holds one image's copies: the drive's letter, and
// a number for every image after the first, so that a later image on the same letter never
// finds the copies of an earlier one.
QString imageDirectory(const InImage& at)
{
    static std::map<std::weak_ptr<const IsoImage>, QString, std::owner_less<>> names;
    auto it = names.find(at.image);
    if (it == names.end()) {
        QString name(at.letter);
        if (!names.empty())
            name += u'-' + QString::number(names.size() + 1);
        it = names.emplace(at.image, name).first;
    }
    return it->second;
}

QString copyTarget(const InImage& at)
{
    const QString root = copiesRoot();
    if (root.isEmpty())
        return {};
    QString path = root + u'/' + imageDirectory(at);
    // The names as the image holds them, so the copy has the CD's own layout.
    std::optional<IsoImage::Entry> step = at.image->root();
    for (const QString& name : at.relative.split(u'/', Qt::SkipEmptyParts)) {
        step = at.image->find(*step, name);
        if (!step)
            return {};
        path += u'/' + step->name;
    }
    return path;
}

} // namespace

bool isInImage(const QString& hostPath) { return inImage(hostPath).has_value(); }

EntryKind entryKind(const QString& path)
{
    const QString host = hostPath(path);
    if (host.isEmpty())
        return EntryKind::Missing;
    if (const auto at = inImage(host)) {
        if (!at->entry)
            return EntryKind::Missing;
        return at->entry->isDir ? EntryKind::Directory : EntryKind::File;
    }
    return diskKind(host);
}

std::unique_ptr<QIODevice> openForReading(const QString& path)
{
    const QString host = hostPath(path);
    if (const auto at = inImage(host)) {
        if (!at->entry || at->entry->isDir)
            return nullptr;
        auto file = std::make_unique<ImageFile>(at->image, *at->entry);
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return nullptr;
        return file;
    }
    return openRegularFile(host);
}

std::optional<QByteArray> readFile(const QString& path, qint64 limit, ReadFailure* failure)
{
    const QString host = hostPath(path);
    const auto at = inImage(host);
    if (!at)
        return readRegularFile(host, limit, failure);
    if (failure)
        *failure = ReadFailure::NotReadable;
    if (!at->entry || at->entry->isDir)
        return std::nullopt;
    if (at->entry->size > limit) {
        if (failure)
            *failure = ReadFailure::TooLarge;
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(at->entry->size), Qt::Uninitialized);
    if (at->image->read(*at->entry, 0, bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    if (failure)
        *failure = ReadFailure::None;
    return bytes;
}

std::optional<std::vector<DirEntry>> listDirectory(const QString& path)
{
    const QString host = hostPath(path);
    if (host.isEmpty())
        return std::nullopt;
    std::vector<DirEntry> out;
    if (const auto at = inImage(host)) {
        if (!at->entry)
            return std::nullopt;
        const auto entries = at->image->list(*at->entry);
        if (!entries)
            return std::nullopt;
        for (const IsoImage::Entry& e : *entries)
            out.push_back(DirEntry{e.name, e.isDir, e.size});
        sortCaseless(out);
        return out;
    }
    std::error_code ec;
    stdfs::directory_iterator it(nativeName(host), ec);
    if (ec)
        return std::nullopt;
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
#ifdef Q_OS_WIN
        const QString name = QString::fromStdWString(it->path().filename().native());
#else
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
#endif
        // Hidden on Linux, as the desktop's file lists leave them out.
        if (name.startsWith(u'.'))
            continue;
        std::error_code sec;
        const stdfs::file_status st = it->status(sec);
        if (sec)
            continue;
        if (stdfs::is_regular_file(st)) {
            std::error_code zec;
            const auto size = stdfs::file_size(it->path(), zec);
            out.push_back(DirEntry{name, false, zec ? 0 : qint64(size)});
        } else if (stdfs::is_directory(st)) {
            out.push_back(DirEntry{name, true, 0});
        }
    }
    sortCaseless(out);
    return out;
}

QString materialise(const QString& path)
{
    const QString host = hostPath(path);
    const auto at = inImage(host);
    if (!at)
        return diskKind(host) == EntryKind::Missing ? QString() : host;
    if (!at->entry)
        return {};
    const QString target = copyTarget(*at);
    if (target.isEmpty() || !QDir().mkpath(target.section(u'/', 0, -2)))
        return {};
    if (at->entry->isDir) {
        CopyBudget budget{at->image->imageSize()};
        copyDirectory(*at->image, *at->entry, target, budget, 0);
        return QFile::exists(target) ? target : QString();
    }
    return copyFile(*at->image, *at->entry, target, nullptr) ? target : QString();
}

QString materialiseWithDirectory(const QString& file)
{
    const QString host = hostPath(file);
    if (!inImage(host))
        return materialise(host);
    const qsizetype slash = host.lastIndexOf(u'/');
    if (slash <= 0 || materialise(host.left(slash)).isEmpty())
        return {};
    return materialise(host);
}

} // namespace files
