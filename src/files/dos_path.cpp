#include "files/dos_path.h"

#include "files/directory_tree.h"
#include "files/dos_name.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace files {
namespace {

bool isDriveLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A path taken apart as DOS reads it, before the file system is asked.
struct Parsed {
    QChar drive; // null off every drive
    QStringList names;
    qsizetype known = 0; // leading names known to be real (the working directory's own)
};

Parsed parse(const QString& path, const HostPath& workingDirectory)
{
    Parsed out;
    QStringView rest(path);
    if (path.size() >= 2 && path[1] == u':' && isDriveLetter(path[0])) {
        out.drive = path[0].toUpper();
        rest = rest.mid(2);
    } else if (path[0] != u'/' && path[0] != u'\\') {
        out.names = workingDirectory.path().split(u'/', Qt::SkipEmptyParts);
        out.known = out.names.size();
    }
    qsizetype start = 0;
    while (start <= rest.size()) {
        qsizetype end = start;
        while (end < rest.size() && rest[end] != u'\\' && rest[end] != u'/')
            ++end;
        const QStringView part = rest.mid(start, end - start);
        start = end + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (!out.names.isEmpty())
                out.names.removeLast();
            out.known = std::min(out.known, out.names.size());
            continue;
        }
        QString name = stripTrailingBlanksAndDots(part);
        if (!name.isEmpty())
            out.names.append(std::move(name));
    }
    return out;
}

// The working directory as a drive and its names in their own case.
struct Place {
    QChar drive;
    QStringList names;
};

Place placeOf(const HostPath& directory, const DriveMap& map)
{
    const QString dos = dosPath(directory, map).text();
    if (dos.size() >= 3 && dos[1] == u':' && dos[2] == u'\\')
        return {dos[0], dos.mid(3).split(u'\\', Qt::SkipEmptyParts)};
    return {QChar(), dos.split(u'/', Qt::SkipEmptyParts)};
}

// A path that begins with the working directory written in another case names that directory.
void keepOwnCase(Parsed& path, const Place& own)
{
    if (path.drive != own.drive || path.names.size() < own.names.size())
        return;
    for (qsizetype i = 0; i < own.names.size(); ++i) {
        if (stripTrailingBlanksAndDots(own.names[i]).compare(path.names[i], Qt::CaseInsensitive) != 0)
            return;
    }
    std::copy(own.names.begin(), own.names.end(), path.names.begin());
}

std::optional<Location> locateFrom(const DosPath& path, const DriveMap& map, const HostPath& workingDirectory,
                                   const Place& own)
{
    if (path.isEmpty())
        return std::nullopt;
    Parsed parsed = parse(path.text(), workingDirectory);
    std::shared_ptr<const CdSource> source;
    if (parsed.drive.isNull()) {
        static const auto host = std::make_shared<const DirectoryTree>(HostPath(QStringLiteral("/")));
        source = host;
    } else {
        source = map.source(parsed.drive);
        if (!source)
            return std::nullopt;
    }
    keepOwnCase(parsed, own);
    return Location(parsed.drive, source, source->resolve(std::move(parsed.names), parsed.known));
}

QString absoluteClean(const QString& p)
{
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
}

} // namespace

Location::Location(QChar drive, std::shared_ptr<const CdSource> source, QStringList names, qsizetype base)
    : m_drive(drive), m_source(std::move(source)), m_names(std::move(names)), m_inSource(m_names.mid(base))
{
}

DosPath Location::dosPath() const
{
    if (m_drive.isNull())
        return DosPath(u'/' + m_names.join(u'/'));
    return DosPath(QString(m_drive) + QStringLiteral(":\\") + m_names.join(u'\\'));
}

std::optional<Location> locate(const DosPath& path, const DriveMap& map, const HostPath& workingDirectory)
{
    return locateFrom(path, map, workingDirectory, placeOf(workingDirectory, map));
}

namespace {

// Set on the window's thread, read wherever paths are located (the text index reads on threads
// of its own).
struct CdRoot {
    std::mutex lock;
    DosPath root;
};

CdRoot& cdRootState()
{
    static CdRoot s;
    return s;
}

DosPath cdRoot()
{
    CdRoot& s = cdRootState();
    std::lock_guard lock(s.lock);
    return s.root;
}

// What locate() keeps while the working directory, the drive map and the CD's root stay the
// same: the working directory's DOS form, which asks the file system about every drive's root,
// and the CD's own tree.
struct Context {
    QString directory;
    quint64 generation = 0;
    DosPath cdRoot;
    Place own;
    std::optional<Location> cd; // on a directory drive, read through a tree that keeps links inside
    // The CD's root was there: until it is, its names are as written, and are looked for again.
    bool cdFound = false;
};

const Context& context(const HostPath& working, const DriveMap& map)
{
    thread_local std::optional<Context> kept;
    const DosPath root = cdRoot();
    if (kept && kept->directory == working.path() && kept->generation == driveMapGeneration() &&
        kept->cdRoot == root && kept->cdFound)
        return *kept;
    Context c{working.path(), driveMapGeneration(), root, placeOf(working, map), std::nullopt, true};
    if (const std::optional<Location> at = locateFrom(c.cdRoot, map, working, c.own)) {
        c.cdFound = at->kind() == EntryKind::Directory;
        if (const std::optional<HostPath> root = at->hostPath()) {
            c.cd = Location(at->drive(),
                            std::make_shared<const DirectoryTree>(*root, DirectoryTree::Links::KeptInside),
                            at->names(), at->names().size());
        }
    }
    kept = std::move(c);
    return *kept;
}

bool startsWith(const QStringList& names, const QStringList& prefix)
{
    return names.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

} // namespace

std::optional<Location> locate(const DosPath& path)
{
    const HostPath working(QDir::currentPath());
    const DriveMap& map = driveMap();
    const Context& c = context(working, map);
    std::optional<Location> at = locateFrom(path, map, working, c.own);
    if (at && c.cd && at->drive() == c.cd->drive() && startsWith(at->names(), c.cd->names()))
        return Location(at->drive(), c.cd->source(), at->names(), c.cd->names().size());
    return at;
}

void setCdRoot(const DosPath& root)
{
    CdRoot& s = cdRootState();
    std::lock_guard lock(s.lock);
    s.root = root;
}

std::optional<HostPath> hostPath(const DosPath& path)
{
    const std::optional<Location> at = locate(path);
    if (!at)
        return std::nullopt;
    return at->hostPath();
}

DosPath dosPath(const HostPath& host, const DriveMap& map)
{
    if (host.isEmpty())
        return DosPath();
    const QString p = absoluteClean(host.path());
    QChar letter;
    qsizetype best = -1;
    for (const auto& [drive, entry] : map.entries()) {
        const std::shared_ptr<const CdSource> source = map.source(drive);
        const std::optional<HostPath> root = source ? source->hostPath({}) : std::nullopt;
        if (!root)
            continue; // an image holds no host path
        // The current directory comes back with links resolved; match the root both ways.
        for (const QString& r : {root->path(), QFileInfo(root->path()).canonicalFilePath()}) {
            if (r.isEmpty() || r.size() <= best || !p.startsWith(r))
                continue;
            if (p.size() == r.size() || r.endsWith(u'/') || p[r.size()] == u'/') {
                letter = drive;
                best = r.size();
            }
        }
    }
    if (best < 0)
        return DosPath(host.path());
    QString tail = p.mid(best);
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    tail.replace(u'/', u'\\');
    return DosPath(QString(letter) + QStringLiteral(":\\") + tail);
}

DosPath dosPath(const HostPath& host) { return dosPath(host, driveMap()); }

DosPath currentDirectory() { return dosPath(HostPath(QDir::currentPath())); }

} // namespace files
