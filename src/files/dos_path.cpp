// DOS drive letters and paths over a host file system that may tell case apart.
#include "files/dos_path.h"

#include "files/iso_image.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace files {
namespace {

namespace stdfs = std::filesystem;

bool isDriveLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// std::filesystem rather than QFileInfo: no per-entry stat while listing, and errors come
// back as codes, never as warnings or exceptions.
stdfs::path nativePath(const QString& p)
{
#ifdef Q_OS_WIN
    return stdfs::path(p.toStdWString());
#else
    return stdfs::path(QFile::encodeName(p).toStdString());
#endif
}

QString fromNative(const stdfs::path& p)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(p.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

bool exists(const QString& p)
{
    std::error_code ec;
    return stdfs::exists(nativePath(p), ec);
}

bool isDirectory(const QString& p)
{
    std::error_code ec;
    return stdfs::is_directory(nativePath(p), ec);
}

// DOS drops trailing blanks and dots from a name.
QString stripTrailing(QStringView name)
{
    qsizetype n = name.size();
    while (n > 0 && (name[n - 1] == u' ' || name[n - 1] == u'.'))
        --n;
    return name.left(n).toString();
}

QString child(const QString& dir, const QString& name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// In place, so that a path of many names is built in linear time.
void appendName(QString& dir, const QString& name)
{
    if (!dir.endsWith(u'/'))
        dir += u'/';
    dir += name;
}

QString absoluteClean(const QString& p)
{
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
}

// The entry of dir that name stands for when no entry has exactly that name: first one that
// differs only in trailing blanks/dots, then one that differs in case; ties go to the lowest
// name so the choice does not depend on directory order.
std::optional<QString> findEntry(const QString& dir, const QString& name)
{
    std::error_code ec;
    stdfs::directory_iterator it(nativePath(dir), ec);
    std::optional<QString> exact;
    std::optional<QString> folded;
    while (!ec && it != stdfs::directory_iterator()) {
        const QString entry = fromNative(it->path().filename());
        const QString key = stripTrailing(entry);
        if (key == name) {
            if (!exact || entry < *exact)
                exact = entry;
        } else if (!exact && key.compare(name, Qt::CaseInsensitive) == 0) {
            if (!folded || entry < *folded)
                folded = entry;
        }
        it.increment(ec);
    }
    return exact ? exact : folded;
}

QString homeRelative(const QString& p)
{
    if (p == u"~" || p.startsWith(u"~/"))
        return QDir::homePath() + p.mid(1);
    return p;
}

void readDrivesConf(DriveMap& map, const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == u'#' && (i == 0 || line[i - 1].isSpace())) {
                line.truncate(i);
                break;
            }
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString letter = line.left(eq).trimmed();
        const QString root = homeRelative(line.mid(eq + 1).trimmed());
        if (letter.size() != 1 || !isDriveLetter(letter[0]) || !QDir::isAbsolutePath(root))
            continue;
        if (map.has(letter[0]))
            continue;
        // Anything there that is not a directory is taken for a CD image.
        if (exists(root) && !isDirectory(root))
            map.setImage(letter[0], root);
        else
            map.set(letter[0], root);
    }
}

// The names below an image drive's root as the image holds them, the rest kept as written.
QString imageHostPath(const IsoImage& image, QString path, const QStringList& names)
{
    std::optional<IsoImage::Entry> at = image.root();
    for (const QString& name : names) {
        if (at) {
            at = image.find(*at, name);
            appendName(path, at ? at->name : name);
        } else {
            appendName(path, name);
        }
    }
    return path;
}

void readDosdevices(DriveMap& map, const QString& path)
{
    if (path.isEmpty())
        return;
    // Relative link targets are relative to the folder as it really is.
    QString base = QFileInfo(path).canonicalFilePath();
    if (base.isEmpty())
        return;
    std::map<QChar, QString> found;
    std::error_code ec;
    stdfs::directory_iterator it(nativePath(base), ec);
    while (!ec && it != stdfs::directory_iterator()) {
        const QString name = fromNative(it->path().filename());
        if (name.size() == 2 && name[1] == u':' && isDriveLetter(name[0])) {
            std::error_code lec;
            const stdfs::path target = stdfs::read_symlink(it->path(), lec);
            QString root;
            if (!lec)
                root = fromNative(target);
            else if (isDirectory(fromNative(it->path())))
                root = name;
            if (!root.isEmpty()) {
                if (!QDir::isAbsolutePath(root))
                    root = child(base, root);
                // Wine writes lower-case names; an upper-case twin does not override them.
                const QChar letter = name[0].toUpper();
                if (!found.count(letter) || name[0].isLower())
                    found[letter] = root;
            }
        }
        it.increment(ec);
    }
    for (const auto& [letter, root] : found) {
        if (!map.has(letter))
            map.set(letter, root);
    }
}

// Mount tables write blanks, tabs, newlines and backslashes as \ooo.
QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&](qsizetype k) {
            return k < field.size() && field[k] >= '0' && field[k] <= '7';
        };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

void readMounts(DriveMap& map, const QString& path)
{
    QFile f(path);
    // readAll, not atEnd(): /proc files report a size of 0.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    char next = 'D';
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf"))
            continue;
        const QString point = QFile::decodeName(unescapeMountField(fields[1]));
        if (!QDir::isAbsolutePath(point))
            continue;
        const QString root = QDir::cleanPath(point);
        bool known = false;
        for (const auto& entry : map.entries())
            known = known || entry.second == root;
        if (known)
            continue;
        while (next <= 'Z' && map.has(QChar(char16_t(next))))
            ++next;
        if (next > 'Z')
            break;
        map.set(QChar(char16_t(next)), root);
        ++next;
    }
}

struct State {
    std::optional<DriveMap> map;
    std::optional<QChar> drive;
    // The last answer of currentDirectory(), trailing blanks dropped, in its own case. Paths
    // are also resolved on background threads (the text index) while a dialog asks for the
    // current directory, so it is read and written under its lock.
    std::optional<QString> current;
    std::mutex currentLock;
};

State& state()
{
    static State s;
    return s;
}

std::optional<QString> rememberedCurrent()
{
    std::lock_guard lock(state().currentLock);
    return state().current;
}

} // namespace

DriveMap DriveMap::fromSystem()
{
#ifdef Q_OS_WIN
    DriveMap m;
    for (const QFileInfo& drive : QDir::drives()) {
        const QString p = drive.absoluteFilePath();
        if (p.size() >= 2 && p[1] == u':')
            m.set(p[0], p);
    }
    return m;
#else
    Sources s;
    // A launcher that lays out a CD of its own (the sample, the build tree) names its drive map
    // here, in place of the user's, and leaves XDG_CONFIG_HOME to the programs we start, such
    // as the editor xdg-open picks.
    s.drivesConf = qEnvironmentVariable("TARVOLIN_DRIVES");
    if (s.drivesConf.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty() || !QDir::isAbsolutePath(config))
            config = QDir::homePath() + QStringLiteral("/.config");
        s.drivesConf = config + QStringLiteral("/tarvolin/drives.conf");
    }
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    s.dosdevices = prefix + QStringLiteral("/dosdevices");
    s.mounts = QStringLiteral("/proc/self/mounts");
    return fromSources(s);
#endif
}

DriveMap DriveMap::fromSources(const Sources& sources)
{
    DriveMap m;
    readDrivesConf(m, sources.drivesConf);
    readDosdevices(m, sources.dosdevices);
    readMounts(m, sources.mounts);
    return m;
}

void DriveMap::set(QChar letter, const QString& hostRoot)
{
    if (!isDriveLetter(letter))
        return;
    m_images.erase(letter.toUpper());
    m_imageFailures.erase(letter.toUpper());
    if (hostRoot.isEmpty())
        m_roots.erase(letter.toUpper());
    else
        m_roots[letter.toUpper()] = absoluteClean(hostRoot);
}

bool DriveMap::setImage(QChar letter, const QString& imageFile)
{
    if (!isDriveLetter(letter) || imageFile.isEmpty())
        return false;
    const QChar upper = letter.toUpper();
    const QString file = absoluteClean(imageFile);
    QString why;
    std::shared_ptr<const IsoImage> image = IsoImage::open(file, &why);
    if (!image)
        std::fprintf(stderr, "tarvolin: drive %c: %s %s; the drive is unavailable\n",
                     char(upper.unicode()), QFile::encodeName(file).constData(), why.toUtf8().constData());
    m_roots[upper] = file;
    m_images[upper] = image;
    if (image)
        m_imageFailures.erase(upper);
    else
        m_imageFailures[upper] = why;
    return image != nullptr;
}

QString DriveMap::imageFailure(QChar letter) const
{
    const auto it = m_imageFailures.find(letter.toUpper());
    return it == m_imageFailures.end() ? QString() : it->second;
}

bool DriveMap::isImage(QChar letter) const { return m_images.count(letter.toUpper()) != 0; }

std::shared_ptr<const IsoImage> DriveMap::image(QChar letter) const
{
    const auto it = m_images.find(letter.toUpper());
    return it == m_images.end() ? nullptr : it->second;
}

QString DriveMap::root(QChar letter) const
{
    const auto it = m_roots.find(letter.toUpper());
    return it == m_roots.end() ? QString() : it->second;
}

bool DriveMap::has(QChar letter) const { return m_roots.count(letter.toUpper()) != 0; }

const DriveMap& driveMap()
{
    State& s = state();
    if (!s.map)
        s.map = DriveMap::fromSystem();
    return *s.map;
}

void setDriveMap(const DriveMap& map)
{
    state().map = map;
    state().drive.reset();
    std::lock_guard lock(state().currentLock);
    state().current.reset();
}

QString hostPath(const QString& pathIn)
{
    if (pathIn.isEmpty())
        return {};
    QString path = pathIn;
    // StartDir is the current directory lower-cased: a path built on it names that directory
    // in its own case, not a sibling whose name differs only in case.
    if (const std::optional<QString> current = rememberedCurrent()) {
        const QString& dos = *current;
        if (path.startsWith(dos, Qt::CaseInsensitive) &&
            (path.size() == dos.size() || dos.endsWith(u'\\') || dos.endsWith(u'/') ||
             path[dos.size()] == u'\\' || path[dos.size()] == u'/'))
            path = dos + path.mid(dos.size());
    }

    // First the names alone, as DOS reads them; the file system is asked afterwards.
    QString base;
    QStringList names;
    qsizetype known = 0;  // leading names already known to be real (the current directory)
    std::shared_ptr<const IsoImage> image;
    QStringView rest(path);
    if (path.size() >= 2 && path[1] == u':' && isDriveLetter(path[0])) {
        base = driveMap().root(path[0]);
        image = driveMap().image(path[0]);
        if (base.isEmpty() || (driveMap().isImage(path[0]) && !image))
            return {};
        rest = rest.mid(2);
    } else {
        base = QStringLiteral("/");
        if (path[0] != u'/' && path[0] != u'\\') {
            names = QDir::currentPath().split(u'/', Qt::SkipEmptyParts);
            known = names.size();
        }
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
            if (!names.isEmpty())
                names.removeLast();
            known = std::min(known, names.size());
            continue;
        }
        QString name = stripTrailing(part);
        if (!name.isEmpty())
            names.append(std::move(name));
    }

    if (image)
        return imageHostPath(*image, base, names);

    QString current = base;
    for (qsizetype i = 0; i < known; ++i)
        appendName(current, names[i]);
    QString whole = current;
    for (qsizetype i = known; i < names.size(); ++i)
        appendName(whole, names[i]);
    // The usual case, every name exact: one stat, no listing.
    if (!whole.contains(QChar(u'\0')) && exists(whole))
        return whole;

    bool real = true;  // current names an entry that exists
    for (qsizetype i = known; i < names.size(); ++i) {
        QString& name = names[i];
        if (real) {
            // No file system holds a NUL in a name; asking would cut the name short.
            if (name.contains(QChar(u'\0'))) {
                real = false;
            } else if (!exists(child(current, name))) {
                if (std::optional<QString> found = findEntry(current, name))
                    name = *found;
                else
                    real = false;
            }
        }
        appendName(current, name);
    }
    return current;
}

QString dosPath(const QString& host)
{
    if (host.isEmpty())
        return host;
    const QString p = absoluteClean(host);
    QChar letter;
    qsizetype best = -1;
    for (const auto& [drive, root] : driveMap().entries()) {
        // The current directory comes back with links resolved; match the root both ways.
        for (const QString& r : {root, QFileInfo(root).canonicalFilePath()}) {
            if (r.isEmpty() || r.size() <= best || !p.startsWith(r))
                continue;
            if (p.size() == r.size() || r.endsWith(u'/') || p[r.size()] == u'/') {
                letter = drive;
                best = r.size();
            }
        }
    }
    if (best < 0)
        return host;
    QString tail = p.mid(best);
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    tail.replace(u'/', u'\\');
    return QString(letter) + QStringLiteral(":\\") + tail;
}

QString currentDirectory()
{
    QString dos = dosPath(QDir::currentPath());
    qsizetype n = dos.size();
    while (n > 0 && dos[n - 1] == u' ')
        --n;
    std::lock_guard lock(state().currentLock);
    state().current = dos.left(n);
    return dos;
}

bool driveAvailable(QChar letter)
{
    if (driveMap().isImage(letter))
        return driveMap().image(letter) != nullptr;
    const QString root = driveMap().root(letter);
    return !root.isEmpty() && isDirectory(root);
}

QChar currentDrive()
{
    State& s = state();
    if (!s.drive) {
        const QString here = currentDirectory();
        const bool onDrive = here.size() >= 3 && isDriveLetter(here[0]) && here[1] == u':' &&
                             here[2] == u'\\';
        s.drive = onDrive ? here[0].toUpper() : QChar(u'C');
    }
    return *s.drive;
}

bool setCurrentDrive(QChar letter)
{
    if (!isDriveLetter(letter) || !driveAvailable(letter))
        return false;
    state().drive = letter.toUpper();
    return true;
}

} // namespace files
