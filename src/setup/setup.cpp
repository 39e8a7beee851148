/*
 * Sets the program up from a CD, given as a directory or an ISO image, by putting three files in
 * place: a copy of the catalogue, the configuration and the drive map. The source, the catalogue
 * and the targets are checked first, and a refusal there leaves the disk as it was. The files are
 * then written under temporary names and given their real names one after another. While this goes
 * on, the shared drive map of the files module is swapped for one that holds just the CD, and the
 * old one comes back on every return. The test for paths the drive map cannot hold and the merging
 * of that map rest on the same reading of '#' and blanks, so change them together.
 */
#include "setup/setup.h"

#include "catalogue/catalogue.h"
#include "common/contracts.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/iso_image.h"
#include "files/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <deque>
#include <memory>
#include <optional>

namespace setup {
namespace {

// Used both for the temporary map that reads the CD and for the entry written to drives.conf.
constexpr QChar kCdLetter = u'D';
// Nobody keeps a drive map this long; anything larger is no drive map.
constexpr qint64 kMaxDrivesConf = qint64{1024} * 1024;
// ISO 9660 nests directories eight deep; a mounted tree is searched no further, nor through
// more directories than a CD holds.
constexpr int kCatalogueDepth = 8;
// Counts the directories taken from the queue, readable or not; the root is looked at before and
// is not counted.
constexpr int kCatalogueDirectories = 5000;

// A relative path is taken from the current directory. The source must be absolute because it is
// written to the drive map, which may be read by a program started elsewhere. Example: in
// /home/me, cd/../disc.iso becomes /home/me/disc.iso.
QString absoluteClean(const QString& p)
{
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A relative value counts as unset: with XDG_DATA_HOME=data the result is .local/share in the home
// directory. The fallback is appended as it stands, so it must begin with a slash.
QString xdgHome(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1String(fallback);
}

// The drive map of the setup while it reads the CD, and the program's own map again after.
class CdDrive {
public:
    // The old map is saved in the initializer, before the body replaces it. The new one holds no
    // letter but the CD's, so while this object lives other drives cannot be reached through DOS
    // paths.
    CdDrive(const QString& source, bool image) : m_previous(files::driveMap())
    {
        files::DriveMap map;
        if (image)
            map.setImage(kCdLetter, files::HostPath(source));
        else
            map.set(kCdLetter, files::HostPath(source));
        files::setDriveMap(map);
    }
    ~CdDrive() { files::setDriveMap(m_previous); }
    CdDrive(const CdDrive&) = delete;
    CdDrive& operator=(const CdDrive&) = delete;

private:
    files::DriveMap m_previous;
};

files::DosPath cdPath(const QString& relative)
{
    return files::DosPath(QString(kCdLetter) + QStringLiteral(":\\") + relative);
}

// The directory names of the CD layout, without their backslash.
QStringList layoutDirectories()
{
    QStringList names;
    for (const QString& d : {common::kOverviewDir, common::kWalkthruDir, common::kCheatDir,
                             common::kUtilityDir, common::kHexeditDir})
        names << d.chopped(1);
    return names;
}

// The first TARVOLIN.MDB, in any letter case, at the CD's root or below it, nearest first.
std::optional<QString> findCatalogue(const std::vector<files::DirEntry>& root)
{
    struct Dir {
        QString relative; // ends with a backslash, or is empty for the root
        int depth;
    };
    // First in, first out: directories are looked through level by level, which is what makes the
    // nearest catalogue win over a deeper one.
    std::deque<Dir> queue;
    int visited = 0;
    // Looks at the files of one directory before it queues any subdirectory, so a match here ends
    // the search at once. The name is returned as the CD spells it, with its path from the root.
    auto look = [&](const Dir& at, const std::vector<files::DirEntry>& entries) -> std::optional<QString> {
        for (const files::DirEntry& e : entries)
            if (!e.isDir && e.name.compare(common::kDatabaseFile, Qt::CaseInsensitive) == 0)
                return at.relative + e.name;
        // The root has depth 0, so directories down to depth 8 are queued and those at depth 8 add
        // no more. A name with a backslash in it is passed over, since relative paths are joined
        // with backslashes and it would read as two names.
        if (at.depth < kCatalogueDepth)
            for (const files::DirEntry& e : entries)
                if (e.isDir && !e.name.contains(u'\\'))
                    queue.push_back(Dir{at.relative + e.name + u'\\', at.depth + 1});
        return std::nullopt;
    };
    if (auto found = look(Dir{QString(), 0}, root))
        return found;
    while (!queue.empty() && ++visited <= kCatalogueDirectories) {
        const Dir at = queue.front();
        queue.pop_front();
        const auto entries = files::listDirectory(cdPath(at.relative));
        // An unreadable directory is skipped and does not end the search.
        if (!entries)
            continue;
        if (auto found = look(at, *entries))
            return found;
    }
    return std::nullopt;
}

// A file this setup replaces may be missing or a regular file, nothing else.
QString cannotReplace(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is asked about
    // too; it then fails isFile() and is refused. A link to a regular file passes. An empty answer
    // means the path may be written.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isFile())
        return {};
    return QStringLiteral("%1 is there and is no regular file; move it away first").arg(shown(path));
}

// Makes the folder and the missing ones above it; remembers each folder it made, so that a
// setup that fails can take them away again.
bool makeFolders(const QString& path, QStringList* made)
{
    QStringList missing;
    QString at = path;
    // Climbs to the nearest thing that exists and collects the rest outermost first. Where only
    // /h/.local/share is there, the path /h/.local/share/tarvolin/c gives tarvolin, then
    // tarvolin/c. A dangling link stops the climb as well, and the test for up == at ends it at
    // the root.
    while (!QFileInfo(at).exists() && !QFileInfo(at).isSymLink()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& dir : missing) {
        if (!QDir().mkdir(dir))
            return false;
        // Noted one by one, so that the list is right even when a later mkdir fails.
        made->append(dir);
    }
    // Also catches the case where nothing was missing but the path is a file.
    return QFileInfo(path).isDir();
}

void removeFolders(const QStringList& made)
{
    // Backwards, because the list has parents before children and rmdir takes empty directories
    // only. For the same reason a folder that has meanwhile got other contents stays.
    for (qsizetype i = made.size() - 1; i >= 0; --i)
        QDir().rmdir(made[i]);
}

bool copyInto(QIODevice& from, QSaveFile& to, QString* why)
{
    // The format check has been given this device before and may have left it at another position;
    // without the seek the copy could lack its beginning.
    if (!from.seek(0)) {
        *why = QStringLiteral("it cannot be read");
        return false;
    }
    QByteArray chunk(qsizetype{1024} * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0) {
            *why = QStringLiteral("it cannot be read to its end");
            return false;
        }
        if (got == 0)
            return true;
        if (to.write(chunk.constData(), got) != got) {
            *why = to.errorString();
            return false;
        }
    }
}

Result refused(const QString& why)
{
    Result r;
    r.error = why;
    return r;
}

} // namespace

Places Places::fromEnvironment()
{
    return Places{xdgHome("XDG_DATA_HOME", "/.local/share"), xdgHome("XDG_CONFIG_HOME", "/.config")};
}

QString Places::driveC() const { return dataHome + QStringLiteral("/tarvolin/c"); }
QString Places::installDir() const { return driveC() + QStringLiteral("/VELMARO"); }
QString Places::drivesConf() const { return configHome + QStringLiteral("/tarvolin/drives.conf"); }

// Returns what is wrong, worded to end the sentence "the drive map cannot hold ...", or an empty
// string. Entries are written without quotes or escapes, so such a path could not be read back as
// it was: a line feed would split the entry, and in "/media/cd #2" the rest from '#' on would be a
// comment. "/media/cd#2" passes.
QString drivesConfCannotHold(const QString& path)
{
    if (path.isEmpty() || path.front().isSpace() || path.back().isSpace())
        return QStringLiteral("a path that begins or ends with a blank");
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i].category() == QChar::Other_Control)
            return QStringLiteral("a path with a control character in it");
        if (path[i] == u'#' && i > 0 && path[i - 1].isSpace())
            return QStringLiteral("a path with a blank before a '#'");
    }
    return {};
}

// Replaces the lines for the given letters and keeps the others byte for byte, comments included.
// Example: with C at /new and D at /cd, the lines "c = /old # mine" and "E=/e" become "C=/new",
// "E=/e" and "D=/cd". A replaced line loses its own comment.
QByteArray mergeDrivesConf(const QByteArray& old, const std::vector<std::pair<QChar, QString>>& entries)
{
    std::vector<bool> written(entries.size(), false);
    const auto entryLine = [&](std::size_t i) {
        return QString(entries[i].first.toUpper()).toUtf8() + '=' + entries[i].second.toUtf8() + '\n';
    };
    // The letter a line names, read as the drive map reads it; -1 for none.
    const auto letterOf = [&](QByteArrayView line) -> int {
        for (qsizetype i = 0; i < line.size(); ++i) {
            // A '#' starts a comment only at the line's start or after a blank, so the one in
            // "D=/a#b" belongs to the path.
            if (line[i] == '#' && (i == 0 || QChar::isSpace(uchar(line[i - 1])))) {
                line = line.first(i);
                break;
            }
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return -1;
        const QByteArray letter = line.first(eq).trimmed().toByteArray();
        if (letter.size() != 1)
            return -1;
        // The answer is the index in entries, not the letter; a letter that is not being set
        // counts as none, and its line is kept.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (QChar(uchar(letter[0])).toUpper() == entries[i].first.toUpper())
                return int(i);
        return -1;
    };

    QByteArray out;
    out.reserve(old.size() + 256);
    qsizetype at = 0;
    while (at < old.size()) {
        qsizetype end = old.indexOf('\n', at);
        // Moves end past the line feed, or to the end of the text for a last line without one. It
        // always lies beyond at, so the loop moves on.
        end = end < 0 ? old.size() : end + 1;
        const QByteArrayView line(old.constData() + at, end - at);
        const int entry = letterOf(line.endsWith('\n') ? line.chopped(1) : line);
        if (entry < 0) {
            out += line;
            // Needed before anything is appended, or the next entry would run on in this line.
            if (!line.endsWith('\n'))
                out += '\n';
        } else if (!written[std::size_t(entry)]) {
            // The first line for a letter gives the new entry its place; later lines for the same
            // letter are dropped, so each letter set here ends up with one line.
            out += entryLine(std::size_t(entry));
            written[std::size_t(entry)] = true;
        }
        at = end;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!written[i])
            out += entryLine(i);
    return out;
}

// Works in three stages: checks that only read, writing under temporary names, then committing. A
// new check belongs in the first stage, where returning needs no clean-up.
Result setUp(const Request& request, const Places& places)
{
    if (request.source.isEmpty())
        return refused(QStringLiteral("no SOURCE was named"));
    const QString source = absoluteClean(request.source);
    const QString from = QStringLiteral("cannot set up from %1: ").arg(shown(source));

    // What the source is.
    const QFileInfo info(source);
    if (!info.exists())
        return refused(from + QStringLiteral("there is no such file or directory"));
    bool image = false;
    if (info.isFile()) {
        QString why;
        // Opened only to see whether it is an image, and for the reason if not; the reading below
        // goes through the drive map.
        if (!files::IsoImage::open(files::HostPath(source), &why))
            return refused(from + QStringLiteral("it is no readable ISO 9660 image (%1)").arg(why));
        image = true;
    } else if (!info.isDir()) {
        return refused(from + QStringLiteral("it is neither a directory nor an image file; mount "
                                             "the CD and name the directory it is mounted on, or "
                                             "make an image of it"));
    }

    // The CD layout, and the catalogue.
    const CdDrive cd(source, image);
    const auto root = files::listDirectory(cdPath(QString()));
    if (!root)
        return refused(from + (image ? QStringLiteral("the image's root directory cannot be read")
                                     : QStringLiteral("its directory cannot be read")));
    const QStringList layout = layoutDirectories();
    bool hasLayout = false;
    // One of the directories is enough, in any letter case; a plain file of that name does not
    // count.
    for (const files::DirEntry& e : *root)
        hasLayout = hasLayout || (e.isDir && layout.contains(e.name, Qt::CaseInsensitive));
    if (!hasLayout)
        return refused(from +
                       QStringLiteral("it holds none of the CD's directories %1 or %2, so it "
                                      "is not the Tarvolin CD '96")
                           .arg(layout.mid(0, layout.size() - 1).join(QStringLiteral(", ")), layout.back()));

    QString catalogueName; // as the lines below name it
    std::unique_ptr<QIODevice> catalogue;
    if (!request.catalogue.isEmpty()) {
        catalogueName = shown(absoluteClean(request.catalogue));
        // Opened by its host path and not as a DOS path, since the drive map in force now knows
        // only the CD.
        catalogue = files::openRegularFile(files::HostPath(absoluteClean(request.catalogue)));
        if (!catalogue)
            return refused(QStringLiteral("cannot read the catalogue %1: it is missing or no "
                                          "regular file")
                               .arg(catalogueName));
    } else {
        const std::optional<QString> found = findCatalogue(*root);
        if (!found)
            return refused(from + QStringLiteral("%1 is not on it; name the catalogue with "
                                                 "--catalogue FILE")
                                      .arg(common::kDatabaseFile));
        const std::optional<files::Location> at = files::locate(cdPath(*found));
        const std::optional<files::HostPath> host = at ? at->hostPath() : std::nullopt;
        // Inside an image, the image's name and the names within it.
        catalogueName = shown(host ? host->path() : source + u'/' + (at ? at->names().join(u'/') : *found));
        catalogue = at ? at->open() : nullptr;
        if (!catalogue)
            return refused(QStringLiteral("cannot read the catalogue %1").arg(catalogueName));
    }
    // Applies to a catalogue named by the user and to one found on the CD alike.
    if (catalogue::detectCatalogueFormat(*catalogue) == catalogue::CatalogueFormat::None)
        return refused(QStringLiteral("the catalogue %1 is neither a Jet nor a SQLite database, or "
                                      "it is cut short")
                           .arg(catalogueName));

    // Where it goes.
    const QString installDir = places.installDir();
    const QString database = installDir + u'/' + common::kDatabaseFile;
    const QString config = installDir + u'/' + common::kConfigFile.mid(1);
    const QString drivesConf = places.drivesConf();
    const QString driveC = QDir::cleanPath(places.driveC());
    for (const QString& path : {database, config, drivesConf})
        if (const QString why = cannotReplace(path); !why.isEmpty())
            return refused(why);
    for (const QString& path : {driveC, source})
        if (const QString why = drivesConfCannotHold(path); !why.isEmpty())
            return refused(QStringLiteral("cannot name %1 in %2: the drive map cannot hold %3")
                               .arg(shown(path), shown(drivesConf), why));
    QByteArray oldMap;
    // A missing map is no fault and leaves oldMap empty, so the new one has just the two lines for
    // C and D. One that is there but cannot be read ends the setup, because writing a new one
    // would lose its other drives.
    if (QFileInfo::exists(drivesConf)) {
        files::ReadFailure failure = files::ReadFailure::None;
        const auto bytes = files::readRegularFile(files::HostPath(drivesConf), kMaxDrivesConf, &failure);
        if (!bytes)
            return refused(QStringLiteral("cannot read %1 to keep its other drives: %2")
                               .arg(shown(drivesConf), failure == files::ReadFailure::TooLarge
                                                           ? QStringLiteral("it is too large")
                                                           : QStringLiteral("it is not readable")));
        oldMap = *bytes;
    }
    const QByteArray newMap = mergeDrivesConf(oldMap, {{u'C', driveC}, {kCdLetter, source}});

    // Every file written whole under a temporary name first; only then are they named.
    struct Out {
        std::unique_ptr<QSaveFile> file;
        QString line;
    };
    // The order matters: the code below picks the files by index, and they are committed in this
    // order. The drive map comes last, so it does not name the new drive C before the catalogue
    // and the configuration are in place.
    Out outs[] = {
        {std::make_unique<QSaveFile>(database),
         QStringLiteral("the catalogue, copied from %1").arg(catalogueName)},
        {std::make_unique<QSaveFile>(config),
         QStringLiteral("the CD root D:\\ and the installation directory C:\\VELMARO\\")},
        {std::make_unique<QSaveFile>(drivesConf),
         QStringLiteral("drive C: is %1, drive D: is %2").arg(shown(driveC), shown(source))},
    };
    QStringList made;
    // What is not yet named goes, and with it every folder made for it.
    const auto undo = [&] {
        // A QSaveFile destroyed without a commit removes its temporary file. That has to happen
        // before the folders are removed, since those files lie in them and rmdir fails on a
        // folder that is not empty.
        for (Out& o : outs)
            o.file.reset();
        removeFolders(made);
    };
    const auto failed = [&](const QString& path, const QString& why) {
        // For use before the first commit only, as the message says that nothing was changed.
        undo();
        return refused(QStringLiteral("cannot write %1: %2; nothing was changed").arg(shown(path), why));
    };
    // Both folders must exist before the files are opened, because QSaveFile puts its temporary
    // file beside the target.
    for (const QString& folder : {installDir, QFileInfo(drivesConf).path()})
        if (!makeFolders(folder, &made))
            return failed(folder, QStringLiteral("the folder cannot be made"));
    for (Out& o : outs)
        if (!o.file->open(QIODevice::WriteOnly))
            return failed(o.file->fileName(), o.file->errorString());
    QString why;
    if (!copyInto(*catalogue, *outs[0].file, &why))
        return failed(database, QStringLiteral("copying %1 failed, %2").arg(catalogueName, why));
    const QByteArray configText(kConfigText);
    if (outs[1].file->write(configText) != configText.size())
        return failed(config, outs[1].file->errorString());
    if (outs[2].file->write(newMap) != newMap.size())
        return failed(drivesConf, outs[2].file->errorString());

    Result r;
    for (Out& o : outs) {
        const QString name = o.file->fileName();
        // Gives the temporary file its real name, replacing an older file there. Write errors held
        // back by buffering also show up here.
        if (!o.file->commit()) {
            r.error = QStringLiteral("cannot write %1: %2").arg(shown(name), o.file->errorString());
            // With nothing committed yet, all can still be undone; r.error is filled first because
            // undo destroys the file that holds the reason. After a first commit the folders are
            // in use, so they stay, and r.written tells which files were put in place.
            if (r.written.isEmpty())
                undo();
            return r;
        }
        r.written << QStringLiteral("wrote %1: %2").arg(shown(name), o.line);
    }
    r.ok = true;
    return r;
}

} // namespace setup
