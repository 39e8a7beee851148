#include "common/destination.h"

#include "common/contracts.h"
#include "files/dos_path.h"
#include "files/file_copy.h"

#include <QFileInfo>

namespace common {

// The last seven are the Windows-1252 letters FC E4 F6 C4 D6 DC DF.
const QString ValidNameChars = QStringLiteral("!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`{}~."
                                              "\u00FC\u00E4\u00F6\u00C4\u00D6\u00DC\u00DF");

namespace {

// The directory query fails where DOS would: on a drive that is not there, or on a name no
// DOS or Windows file system can hold (control characters, <>"| or a colon past the drive).
bool directoryQuerySucceeds(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || (c == u':' && i != 1))
            return false;
    }
    if (path.size() >= 2 && path[1] == u':')
        return files::driveAvailable(path[0]);
    return true;
}

bool isValidName(QStringView name)
{
    for (QChar c : name) {
        const QChar upper = c >= u'a' && c <= u'z' ? QChar(char16_t(c.unicode() - u'a' + u'A')) : c;
        if (!ValidNameChars.contains(upper))
            return false;
    }
    // 1-based, as the rules count: d is the place of the first dot, 0 when there is none.
    const qsizetype d = name.indexOf(u'.') + 1;
    const qsizetype length = name.size();
    if (d == 0)
        return length <= 8;
    return d <= 9 && length <= d + 3 && name.indexOf(u'.', d) < 0;
}

} // namespace

std::optional<QString> CheckDestination(const QString& text)
{
    QString path = trimBlanks(text);
    if (!directoryQuerySucceeds(path))
        return std::nullopt;
    if (path.contains(u'*') || path.contains(u'?') || path.contains(u' '))
        return std::nullopt;
    if (path.size() < 2 || path[1] != u':')
        return std::nullopt;
    if (path.size() > 2 && path[2] != u'\\')
        path.insert(2, u'\\');
    if (!files::setCurrentDrive(path[0]))
        return std::nullopt;
    if (path.size() == 3) // a drive root: the third character is now always a backslash
        return path;
    if (path.contains(QStringLiteral("\\\\")))
        return std::nullopt;
    // Every name followed by a backslash; the last component is the one about to be made.
    qsizetype p = 2;
    qsizetype q = path.indexOf(u'\\', 3);
    while (q >= 0) {
        if (!isValidName(QStringView(path).mid(p + 1, q - p - 1)))
            return std::nullopt;
        p = q;
        q = path.indexOf(u'\\', p + 1);
    }
    return path;
}

Destination MakeDestination(const QString& path)
{
    // Already there, a drive root, a missing parent: the outcome is read from the disk after.
    // A drive that is a CD image has no directory to make.
    const std::optional<files::HostPath> host = files::hostPath(files::DosPath(path));
    if (!host)
        return Destination::NotMade;
    files::makeDirectory(*host);
    if (files::isDirectory(*host))
        return Destination::Ready;
    return QFileInfo::exists(host->path()) ? Destination::IsAFile : Destination::NotMade;
}

NextFile eachOf(std::vector<CopyFile> files)
{
    return [files = std::move(files), at = size_t(0)]() mutable -> std::optional<CopyFile> {
        if (at >= files.size())
            return std::nullopt;
        return files[at++];
    };
}

QStringList CopyFilesTo(const QString& path, const NextFile& next, const std::function<bool()>& between)
{
    QStringList failed;
    files::CopyTarget target(files::hostPath(files::DosPath(path)).value_or(files::HostPath()));
    for (bool first = true;; first = false) {
        if (!first && between && !between())
            break;
        const std::optional<CopyFile> file = next();
        if (!file)
            break;
        if (!target.copyIn(files::DosPath(file->source), file->name))
            failed << file->name;
    }
    return failed;
}

QStringList CopyFilesTo(const QString& path, const std::vector<CopyFile>& files)
{
    return CopyFilesTo(path, eachOf(files), {});
}

} // namespace common
