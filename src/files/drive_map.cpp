/*
 * Builds the table from drive letters to the sources read behind them, and holds the process's one
 * table and its current drive. Away from Windows three readers fill the table in turn: the
 * configuration file, Wine's dosdevices folder, then the mounted CDs. Each skips letters already
 * taken, so the earlier source wins. A letter's root and source are entered together, and a null
 * source marks an image that could not be opened. The shared table is made on first use; replacing
 * it raises a generation number and forgets the current drive.
 */
#include "files/drive_map.h"

#include "files/directory_tree.h"
#include "files/dos_path.h"
#include "files/image_source.h"
#include "files/native_path.h"
#include "files/regular_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <optional>
#include <system_error>

namespace files {
namespace {

namespace stdfs = std::filesystem;

bool isDriveLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

QString absoluteClean(const QString& p)
{
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
}

QString homeRelative(const QString& p)
{
    // A form such as "~other/cd" stays as it is and, not being absolute, is refused by
    // readDrivesConf().
    if (p == u"~" || p.startsWith(u"~/"))
        return QDir::homePath() + p.mid(1);
    return p;
}

// A drives.conf is a few lines; a mounts table a line for each file system.
constexpr qint64 kMaxDrivesConfBytes = qint64{1024} * 1024;
constexpr qint64 kMaxMountsBytes = qint64{16} * 1024 * 1024;

void readDrivesConf(DriveMap& map, const HostPath& path)
{
    // Named from outside: a pipe, a device or a directory there is no drives at all.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxDrivesConfBytes);
    if (!bytes)
        return;
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n');
    for (QString line : lines) {
        // A # starts a comment only at the start of the line or after a blank: "D=/cd # mine" is
        // cut to "D=/cd ", while "D=/mnt/disc#2" keeps its whole root.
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
        // An empty root, as in "E=", is not absolute, so such a line is skipped and never reaches
        // set(), where it would remove the letter.
        if (letter.size() != 1 || !isDriveLetter(letter[0]) || !QDir::isAbsolutePath(root))
            continue;
        // The first usable line for a letter wins, even if its image failed to open, because
        // setImage() enters the root all the same.
        if (map.has(letter[0]))
            continue;
        // Anything there that is not a directory is taken for a CD image.
        if (native::exists(root) && !native::isDirectory(root))
            map.setImage(letter[0], HostPath(root));
        else
            map.set(letter[0], HostPath(root));
    }
}

void readDosdevices(DriveMap& map, const HostPath& path)
{
    if (path.isEmpty())
        return;
    // Relative link targets are relative to the folder as it really is.
    const QString base = QFileInfo(path.path()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, as on a machine without Wine.
    if (base.isEmpty())
        return;
    // Gathered first and entered afterwards: the directory may list "d:" and "D:" in either order,
    // and the lower-case one has to win.
    std::map<QChar, QString> found;
    std::error_code ec;
    stdfs::directory_iterator it(native::path(base), ec);
    while (!ec && it != stdfs::directory_iterator()) {
        const QString name = native::fromPath(it->path().filename());
        if (name.size() == 2 && name[1] == u':' && isDriveLetter(name[0])) {
            // Kept apart from ec, since read_symlink() fails on a real directory named like a
            // drive. That is a valid root in itself and must not end the loop.
            std::error_code lec;
            const stdfs::path target = stdfs::read_symlink(it->path(), lec);
            QString root;
            if (!lec)
                root = native::fromPath(target);
            else if (native::isDirectory(native::fromPath(it->path())))
                root = name;
            if (!root.isEmpty()) {
                if (!QDir::isAbsolutePath(root))
                    root = base + u'/' + root;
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
            map.set(letter, HostPath(root));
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
        // The three digits are tested in turn with their bounds, so a backslash near the end of
        // the field is copied as it stands. "\040" gives 0 << 6 | 4 << 3 | 0 = 32, a blank.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

void readMounts(DriveMap& map, const HostPath& path)
{
    // Read to the end of its data: /proc files report a size of 0.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxMountsBytes);
    if (!bytes)
        return;
    const QList<QByteArray> lines = bytes->split('\n');
    char next = 'D';
    for (const QByteArray& line : lines) {
        // Split before unescaping: a mount point with a blank in it is still one field here,
        // written with \040. The fields used are the second, the mount point, and the third, the
        // file system type.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf"))
            continue;
        const QString point = QFile::decodeName(unescapeMountField(fields[1]));
        if (!QDir::isAbsolutePath(point))
            continue;
        // Cleaned as set() cleans its roots, so that the comparison below recognises a mount point
        // that already has a letter.
        const HostPath root(QDir::cleanPath(point));
        bool known = false;
        for (const auto& entry : map.entries())
            known = known || entry.second == root;
        if (known)
            continue;
        // With D and E taken, the first CD gets F. The search only moves forward, since the
        // letters it has passed are all in use.
        while (next <= 'Z' && map.has(QChar(char16_t(next))))
            ++next;
        // No later line could find a free letter either.
        if (next > 'Z')
            break;
        map.set(QChar(char16_t(next)), root);
        ++next;
    }
}

struct State {
    std::optional<DriveMap> map;
    std::atomic<quint64> generation{0}; // read wherever paths are located
    std::optional<QChar> drive;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

DriveMap DriveMap::fromSystem()
{
#ifdef Q_OS_WIN
    DriveMap m;
    for (const QFileInfo& drive : QDir::drives()) {
        const QString p = drive.absoluteFilePath();
        if (p.size() >= 2 && p[1] == u':')
            m.set(p[0], HostPath(p));
    }
    return m;
#else
    Sources s;
    // A launcher that lays out a CD of its own (the sample, the build tree) names its drive map
    // here, in place of the user's, and leaves XDG_CONFIG_HOME to the programs we start, such
    // as the editor xdg-open picks.
    s.drivesConf = HostPath(qEnvironmentVariable("TARVOLIN_DRIVES"));
    if (s.drivesConf.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME counts as unset.
        if (config.isEmpty() || !QDir::isAbsolutePath(config))
            config = QDir::homePath() + QStringLiteral("/.config");
        s.drivesConf = HostPath(config + QStringLiteral("/tarvolin/drives.conf"));
    }
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    s.dosdevices = HostPath(prefix + QStringLiteral("/dosdevices"));
    s.mounts = HostPath(QStringLiteral("/proc/self/mounts"));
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

void DriveMap::set(QChar letter, const HostPath& root)
{
    if (!isDriveLetter(letter))
        return;
    const QChar upper = letter.toUpper();
    // Whatever the letter becomes now, the failure of an earlier image no longer applies to it.
    m_imageFailures.erase(upper);
    // Tested before absoluteClean(), which would turn an empty path into the current directory.
    if (root.isEmpty()) {
        m_roots.erase(upper);
        m_sources.erase(upper);
        return;
    }
    const HostPath clean(absoluteClean(root.path()));
    m_roots[upper] = clean;
    // Made with the default Links::Followed, so links on a mapped drive may lead out of its root.
    m_sources[upper] = std::make_shared<const DirectoryTree>(clean);
}

bool DriveMap::setImage(QChar letter, const HostPath& imageFile)
{
    // Unlike in set(), an empty path leaves the letter as it was.
    if (!isDriveLetter(letter) || imageFile.isEmpty())
        return false;
    const QChar upper = letter.toUpper();
    const HostPath file(absoluteClean(imageFile.path()));
    QString why;
    std::shared_ptr<const CdSource> image = ImageSource::open(upper, file, &why);
    if (!image)
        std::fprintf(stderr, "tarvolin: drive %c: %s %s; the drive is unavailable\n", char(upper.unicode()),
                     QFile::encodeName(file.path()).constData(), why.toUtf8().constData());
    // Entered even when the image failed: has() then keeps later sources from claiming the letter,
    // while driveAvailable() finds the null source and refuses it.
    m_roots[upper] = file;
    m_sources[upper] = image;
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

HostPath DriveMap::root(QChar letter) const
{
    const auto it = m_roots.find(letter.toUpper());
    return it == m_roots.end() ? HostPath() : it->second;
}

bool DriveMap::has(QChar letter) const { return m_roots.count(letter.toUpper()) != 0; }

// Null for a letter with no entry and for one whose image failed; has() tells the two apart.
std::shared_ptr<const CdSource> DriveMap::source(QChar letter) const
{
    const auto it = m_sources.find(letter.toUpper());
    return it == m_sources.end() ? nullptr : it->second;
}

const DriveMap& driveMap()
{
    State& s = state();
    // Loading on first use leaves the generation alone; setDriveMap() is what raises it.
    if (!s.map)
        s.map = DriveMap::fromSystem();
    return *s.map;
}

// An existing map is assigned in place, so a reference obtained from driveMap() shows the new
// drives afterwards.
void setDriveMap(const DriveMap& map)
{
    State& s = state();
    s.map = map;
    ++s.generation;
    s.drive.reset();
}

quint64 driveMapGeneration() { return state().generation; }

bool driveAvailable(QChar letter)
{
    const std::shared_ptr<const CdSource> source = driveMap().source(letter);
    return source && source->available();
}

QChar currentDrive()
{
    State& s = state();
    // Worked out once and kept until setCurrentDrive() or setDriveMap() changes it, so a later
    // change of directory does not move it. "D:\TOOLS" gives D; a host path such as "/home" gives
    // C, whether or not the map has a C.
    if (!s.drive) {
        const QString here = currentDirectory().text();
        const bool onDrive =
            here.size() >= 3 && isDriveLetter(here[0]) && here[1] == u':' && here[2] == u'\\';
        s.drive = onDrive ? here[0].toUpper() : QChar(u'C');
    }
    return *s.drive;
}

// A refused letter leaves the current drive unchanged.
bool setCurrentDrive(QChar letter)
{
    if (!isDriveLetter(letter) || !driveAvailable(letter))
        return false;
    state().drive = letter.toUpper();
    return true;
}

} // namespace files
