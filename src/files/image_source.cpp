#include "files/image_source.h"

#include "files/iso_image.h"
#include "files/private_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <mutex>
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

// The private directory for copies handed to other programs (private_directory.h).
PrivateDirectory& copies()
{
    static PrivateDirectory dir(QStringLiteral("tarvolin-cd"));
    return dir;
}

using Failure = HandOverControl::Failure;

constexpr QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kReadOnlyDir =
    kReadOnlyFile | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions kWritableDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

void fail(HandOverControl* control, Failure failure, const QString& error = {})
{
    if (control && control->failure == Failure::None) {
        control->failure = failure;
        control->error = error;
    }
}

// What one hand-over writes, the parts already copied left out: the directories, parents
// first, and the files. Loops and shared extents in a damaged image could otherwise make it
// copy without end, so a directory's copy is held to the image's size and 100,000 entries.
struct Plan {
    struct File {
        IsoImage::Entry entry;
        QString target;
    };
    std::vector<QString> dirs;
    std::vector<File> files;
    qint64 bytes;
    int entries = 100000;
    std::set<quint32> dirsSeen;
};

void planFile(const IsoImage::Entry& file, const QString& target, Plan& plan)
{
    if (QFileInfo::exists(target) || --plan.entries < 0 || plan.bytes < file.size)
        return;
    plan.bytes -= file.size;
    plan.files.push_back({file, target});
}

void planDirectory(const IsoImage& image, const IsoImage::Entry& dir, const QString& target, Plan& plan,
                   int depth)
{
    if (depth > 64 || !plan.dirsSeen.insert(dir.lsn).second || --plan.entries < 0)
        return;
    const auto entries = image.list(dir);
    if (!entries)
        return;
    plan.dirs.push_back(target);
    // A damaged entry is a missing file; the rest of the directory is still handed out.
    for (const IsoImage::Entry& e : *entries) {
        const QString to = target + u'/' + e.name;
        if (e.isDir)
            planDirectory(image, e, to, plan, depth + 1);
        else
            planFile(e, to, plan);
    }
}

// What the plan takes of the disk: each file and each new directory in whole blocks.
qint64 spaceNeeded(const Plan& plan, qint64 block)
{
    block = std::max<qint64>(block, 512);
    qint64 needed = 0;
    for (const QString& dir : plan.dirs)
        if (!QFileInfo::exists(dir))
            needed += block;
    for (const Plan::File& f : plan.files)
        needed += (f.entry.size + block - 1) / block * block;
    return needed;
}

// The directories a hand-over writes in are writable only while it writes, and what it made
// goes again when it fails, so a failed copy leaves the disk as it was.
class Writing {
public:
    ~Writing()
    {
        for (const QString& dir : m_writable)
            QFile::setPermissions(dir, kReadOnlyDir);
    }
    void failed()
    {
        for (auto f = m_files.rbegin(); f != m_files.rend(); ++f)
            QFile::remove(*f);
        for (auto d = m_made.rbegin(); d != m_made.rend(); ++d)
            QDir().rmdir(*d);
    }
    bool enter(const QString& dir)
    {
        const QFileInfo info(dir);
        if (info.isDir() && !info.isSymLink()) {
            if (!m_writable.contains(dir) && QFile::setPermissions(dir, kWritableDir))
                m_writable.push_back(dir);
            return true;
        }
        if (!QDir().mkdir(dir))
            return false;
        m_made.push_back(dir);
        m_writable.push_back(dir);
        return QFile::setPermissions(dir, kWritableDir);
    }
    void wrote(const QString& file) { m_files.push_back(file); }

private:
    QStringList m_writable, m_made, m_files;
};

// A short write says nothing of why; the next one does.
bool writeAll(QFile& out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = out.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The file copied whole under its own name, or nothing under it.
Failure copyFile(const IsoImage& image, const IsoImage::Entry& file, const QString& target,
                 HandOverControl* control, Writing& writing)
{
    const QString part = target + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(control, Failure::NotWritten, out.errorString());
        return Failure::NotWritten;
    }
    QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
    qint64 at = 0;
    Failure failure = Failure::None;
    while (failure == Failure::None && at < file.size) {
        if (control && control->stopped()) {
            failure = Failure::Stopped;
            break;
        }
        const qint64 got = image.read(file, at, chunk.data(), chunk.size());
        if (got <= 0)
            failure = Failure::Missing;
        else if (!writeAll(out, chunk.constData(), got))
            failure = Failure::NotWritten;
        at += got;
    }
    if (!out.flush() && failure == Failure::None)
        failure = Failure::NotWritten;
    QString error = out.errorString(); // before close(), which forgets it
    out.close();
    if (failure == Failure::None && out.error() != QFileDevice::NoError) {
        failure = Failure::NotWritten;
        error = out.errorString();
    }
    if (failure == Failure::None &&
        !(QFile::setPermissions(part, kReadOnlyFile) && QFile::rename(part, target)))
        failure = Failure::NotWritten;
    if (failure != Failure::None) {
        QFile::remove(part);
        if (failure != Failure::Missing)
            fail(control, failure, error);
        return failure;
    }
    writing.wrote(target);
    return Failure::None;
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
    const QString root = copies().path();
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

std::optional<HostPath> ImageSource::handOver(const QStringList& names, HandOverControl* control) const
{
    const auto along = entriesAlong(*m_image, names);
    if (!along) {
        fail(control, Failure::Missing);
        return std::nullopt;
    }
    const IsoImage::Entry& e = along->back();
    const QString target = privateCopyPath(*along);
    if (control)
        control->where = QDir::tempPath();
    if (target.isEmpty()) {
        fail(control, Failure::NotWritten, QStringLiteral("the private directory could not be made"));
        return std::nullopt;
    }
    const QString root = copies().path();

    // One hand-over at a time: each makes writable only what it writes in, for as long as it does.
    static std::mutex writingOne;
    const std::lock_guard lock(writingOne);
    Plan plan{.bytes = e.isDir ? m_image->imageSize() : std::numeric_limits<qint64>::max()};
    if (e.isDir)
        planDirectory(*m_image, e, target, plan, 0);
    else
        planFile(e, target, plan);

    // The parents of the copy, below the private directory itself.
    QStringList parents;
    for (QString dir = target.section(u'/', 0, -2); dir.size() > root.size(); dir = dir.section(u'/', 0, -2))
        parents.prepend(dir);
    qint64 available = 0, block = 0;
    if ((!plan.files.empty() || !plan.dirs.empty()) && freeSpace(root, &available, &block)) {
        qint64 needed = spaceNeeded(plan, block);
        for (const QString& dir : parents)
            if (!QFileInfo::exists(dir))
                needed += std::max<qint64>(block, 512);
        if (needed > available) {
            if (control) {
                control->needed = needed;
                control->available = std::max<qint64>(available, 0);
            }
            fail(control, Failure::NoRoom);
            return std::nullopt;
        }
    }

    Writing writing;
    bool ok = true;
    for (const QString& dir : parents)
        ok = ok && writing.enter(dir);
    for (const QString& dir : plan.dirs)
        ok = ok && writing.enter(dir);
    if (!ok)
        fail(control, Failure::NotWritten, QStringLiteral("a directory could not be made"));
    for (const Plan::File& f : plan.files) {
        if (!ok)
            break;
        const Failure failure = copyFile(*m_image, f.entry, f.target, control, writing);
        ok = failure == Failure::None || failure == Failure::Missing;
    }
    if (ok && !QFileInfo::exists(target)) {
        fail(control, Failure::Missing);
        ok = false;
    }
    if (!ok) {
        writing.failed();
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
