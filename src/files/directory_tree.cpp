/*
 * Serves a host directory as a drive. resolve() turns names as typed into the names on disk, and
 * the other calls join such names to the root through at() before they touch the file system.
 * Unless links are followed, a place counts as present only if its path, with every link resolved,
 * is the resolved root or lies below it. kind() and list() test the path beforehand, while opening
 * a file tests what was actually opened. The resolved root is shared by these const calls and kept
 * under a mutex.
 */
#include "files/directory_tree.h"

#include "files/dos_name.h"
#include "files/native_path.h"

#include <QFile>
#include <QFileInfo>

#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {

namespace {

namespace stdfs = std::filesystem;

// In place, so that a path of many names is built in linear time.
void appendName(QString& dir, const QString& name)
{
    // A root of "/" already ends in the separator: adding "A" gives "/A", not "//A".
    if (!dir.endsWith(u'/'))
        dir += u'/';
    dir += name;
}

QString child(const QString& dir, const QString& name)
{
    QString path = dir;
    appendName(path, name);
    return path;
}

// The entry of dir that name stands for when no entry has exactly that name.
std::optional<QString> findEntry(const QString& dir, const QString& name)
{
    std::error_code ec;
    stdfs::directory_iterator it(native::path(dir), ec);
    DosNameIndex entries;
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec))
        entries.add(native::fromPath(it->path().filename()));
    return entries.find(name);
}

EntryKind diskKind(const QString& host)
{
    std::error_code ec;
    // status() follows links, so a link is judged by its target and a dangling one is Missing.
    const stdfs::file_status st = stdfs::status(native::path(host), ec);
    if (ec)
        return EntryKind::Missing;
    if (stdfs::is_regular_file(st))
        return EntryKind::File;
    if (stdfs::is_directory(st))
        return EntryKind::Directory;
    return EntryKind::Missing;
}

#ifdef Q_OS_LINUX
// The kernel's name for what a descriptor has open, every link followed.
std::optional<QString> realPathOf(int descriptor)
{
    std::error_code ec;
    // Where /proc cannot be read this yields nullopt, which opensInside() and leadsInside() treat
    // as outside the tree.
    const stdfs::path target = stdfs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), ec);
    if (ec)
        return std::nullopt;
    return native::fromPath(target);
}
#endif

// Where a path leads with every link followed; nullopt when nothing is there.
std::optional<QString> realPath(const QString& host)
{
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(host);
    // The system call would stop at the NUL and look up a shorter, different path.
    if (name.contains('\0'))
        return std::nullopt;
    // O_PATH locates the entry without opening it for reading, so a pipe cannot block here and a
    // file without read permission still resolves.
    const int fd = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QString> real = realPathOf(fd);
    ::close(fd);
    return real;
#else
    const QString real = QFileInfo(host).canonicalFilePath();
    return real.isEmpty() ? std::nullopt : std::optional<QString>(real);
#endif
}

} // namespace

DirectoryTree::DirectoryTree(const HostPath& root, Links links) : m_root(root.path()), m_links(links) {}

bool DirectoryTree::inside(const QString& real) const
{
    QString root;
    {
        std::lock_guard lock(m_mutex);
        // A failed lookup leaves this empty, so the next call tries again; a root that appears
        // later is still found.
        if (m_realRoot.isEmpty())
            m_realRoot = realPath(m_root).value_or(QString());
        root = m_realRoot;
    }
    if (root.isEmpty())
        return false;
    // With root "/mnt/cd", "/mnt/cd/A" passes but "/mnt/cd2/A" does not, since the character after
    // the prefix is "2". The index is in range because real is longer than root by then.
    return real == root || (real.startsWith(root) && (root.endsWith(u'/') || real[root.size()] == u'/'));
}

bool DirectoryTree::leadsInside(const QString& host) const
{
    if (m_links == Links::Followed)
        return true;
    const std::optional<QString> real = realPath(host);
    return real && inside(*real);
}

bool DirectoryTree::opensInside(const QFile& file) const
{
    if (m_links == Links::Followed)
        return true;
#ifdef Q_OS_LINUX
    // The descriptor is asked, not the path, because a link in the path may have changed since the
    // file was opened.
    const std::optional<QString> real = realPathOf(file.handle());
#else
    const std::optional<QString> real = realPath(file.fileName());
#endif
    return real && inside(*real);
}

HostPath DirectoryTree::at(const QStringList& names) const
{
    QString path = m_root;
    for (const QString& name : names)
        appendName(path, name);
    return HostPath(path);
}

bool DirectoryTree::available() const { return native::isDirectory(m_root); }

QStringList DirectoryTree::resolve(QStringList names, qsizetype known) const
{
    QString current = m_root;
    // These names are joined unchecked, and known must not exceed the number of names.
    for (qsizetype i = 0; i < known; ++i)
        appendName(current, names[i]);
    QString whole = current;
    for (qsizetype i = known; i < names.size(); ++i)
        appendName(whole, names[i]);
    // The usual case, every name exact: one stat, no listing.
    if (!whole.contains(QChar(u'\0')) && native::exists(whole))
        return names;

    bool real = true; // current names an entry that exists
    // With "games/Doom" on disk, GAMES, doom, NEW.TXT becomes games, Doom, NEW.TXT: each corrected
    // name extends current before the next is looked up, and the first one without an entry ends
    // the search.
    for (qsizetype i = known; i < names.size() && real; ++i) {
        QString& name = names[i];
        // No file system holds a NUL in a name; asking would cut the name short.
        if (name.contains(QChar(u'\0'))) {
            real = false;
        } else if (!native::exists(child(current, name))) {
            if (std::optional<QString> found = findEntry(current, name))
                name = *found;
            else
                real = false;
        }
        appendName(current, name);
    }
    return names;
}

EntryKind DirectoryTree::kind(const QStringList& names) const
{
    const QString host = at(names).path();
    return leadsInside(host) ? diskKind(host) : EntryKind::Missing;
}

std::unique_ptr<QIODevice> DirectoryTree::open(const QStringList& names) const { return openInside(names); }

std::optional<QByteArray> DirectoryTree::read(const QStringList& names, qint64 limit,
                                              ReadFailure* failure) const
{
    const std::unique_ptr<QFile> file = openInside(names);
    if (!file) {
        if (failure)
            *failure = ReadFailure::NotReadable;
        return std::nullopt;
    }
    return readToEnd(*file, limit, failure);
}

std::optional<std::vector<DirEntry>> DirectoryTree::list(const QStringList& names) const
{
    const QString directory = at(names).path();
    if (!leadsInside(directory))
        return std::nullopt;
    std::error_code ec;
    stdfs::directory_iterator it(native::path(directory), ec);
    if (ec)
        return std::nullopt;
    std::vector<DirEntry> out;
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
        const QString name = native::fromPath(it->path().filename());
        // Hidden on Linux, as the desktop's file lists leave them out.
        if (name.startsWith(u'.'))
            continue;
        std::error_code sec;
        const stdfs::file_status st = it->status(sec);
        if (sec)
            continue;
        std::error_code lec;
        // A link leading out is listed as an empty file even if its target is a directory, so it
        // cannot be entered; kind() reports it as Missing.
        if (it->is_symlink(lec) && !leadsInside(native::fromPath(it->path()))) {
            out.push_back(DirEntry{name, false, 0});
            continue;
        }
        if (stdfs::is_regular_file(st)) {
            std::error_code zec;
            const auto size = stdfs::file_size(it->path(), zec);
            // A file whose size cannot be read stays in the list with size 0.
            out.push_back(DirEntry{name, false, zec ? 0 : qint64(size)});
        } else if (stdfs::is_directory(st)) {
            out.push_back(DirEntry{name, true, 0});
        }
    }
    sortByNameCaseless(out);
    return out;
}

QDateTime DirectoryTree::lastModified(const QStringList& names) const
{
    // Asking kind() first keeps a link that leads out from reporting its target's time.
    if (kind(names) == EntryKind::Missing)
        return {};
    return QFileInfo(at(names).path()).lastModified();
}

std::optional<HostPath> DirectoryTree::handOver(const QStringList& names, HandOverControl* control) const
{
    if (kind(names) == EntryKind::Missing) {
        if (control)
            control->failure = HandOverControl::Failure::Missing;
        return std::nullopt;
    }
    // Nothing is copied, so the caller gets the entry itself and the stop flag is not consulted.
    return at(names);
}

std::unique_ptr<QFile> DirectoryTree::openInside(const QStringList& names, unsigned* permissions) const
{
    std::unique_ptr<QFile> file = openRegularFile(at(names), permissions);
    // Returning null also closes the file, as the unique_ptr still owns it.
    if (file && !opensInside(*file))
        return nullptr;
    return file;
}

CopySource DirectoryTree::openForCopy(const QStringList& names) const
{
    CopySource source;
    source.file = openInside(names, &source.permissions);
    // Execute and special bits are dropped: 0755 becomes 0644. Offset and length keep their
    // defaults, meaning the whole file.
    source.permissions &= 0666;
    return source;
}

// Neither existence nor links are checked here, unlike in handOver().
std::optional<HostPath> DirectoryTree::hostPath(const QStringList& names) const { return at(names); }

} // namespace files
