#include "files/directory_tree.h"

#include "files/dos_name.h"
#include "files/native_path.h"

#include <QFile>

#include <system_error>

namespace files {

namespace {

namespace stdfs = std::filesystem;

// In place, so that a path of many names is built in linear time.
void appendName(QString& dir, const QString& name)
{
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
    const stdfs::file_status st = stdfs::status(native::path(host), ec);
    if (ec)
        return EntryKind::Missing;
    if (stdfs::is_regular_file(st))
        return EntryKind::File;
    if (stdfs::is_directory(st))
        return EntryKind::Directory;
    return EntryKind::Missing;
}

} // namespace

DirectoryTree::DirectoryTree(HostPath root) : m_root(root.path()) {}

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
    for (qsizetype i = 0; i < known; ++i)
        appendName(current, names[i]);
    QString whole = current;
    for (qsizetype i = known; i < names.size(); ++i)
        appendName(whole, names[i]);
    // The usual case, every name exact: one stat, no listing.
    if (!whole.contains(QChar(u'\0')) && native::exists(whole))
        return names;

    bool real = true; // current names an entry that exists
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

EntryKind DirectoryTree::kind(const QStringList& names) const { return diskKind(at(names).path()); }

std::unique_ptr<QIODevice> DirectoryTree::open(const QStringList& names) const
{
    return openRegularFile(at(names));
}

std::optional<QByteArray> DirectoryTree::read(const QStringList& names, qint64 limit,
                                              ReadFailure* failure) const
{
    return readRegularFile(at(names), limit, failure);
}

std::optional<std::vector<DirEntry>> DirectoryTree::list(const QStringList& names) const
{
    std::error_code ec;
    stdfs::directory_iterator it(native::path(at(names).path()), ec);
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
        if (stdfs::is_regular_file(st)) {
            std::error_code zec;
            const auto size = stdfs::file_size(it->path(), zec);
            out.push_back(DirEntry{name, false, zec ? 0 : qint64(size)});
        } else if (stdfs::is_directory(st)) {
            out.push_back(DirEntry{name, true, 0});
        }
    }
    sortByNameCaseless(out);
    return out;
}

std::optional<HostPath> DirectoryTree::handOver(const QStringList& names) const
{
    HostPath path = at(names);
    if (diskKind(path.path()) == EntryKind::Missing)
        return std::nullopt;
    return path;
}

std::unique_ptr<QFile> DirectoryTree::openForCopy(const QStringList& names) const
{
    return openRegularFile(at(names));
}

std::optional<HostPath> DirectoryTree::hostPath(const QStringList& names) const { return at(names); }

} // namespace files
