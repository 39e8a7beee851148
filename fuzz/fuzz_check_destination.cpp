// The destination check on arbitrary typed text (each byte a Windows-1252 character) with
// drives C: and D: present: it must end, and any path it accepts must have the form the copy
// then relies on: a drive present, a backslash after it unless the drive stands alone, no
// empty component, no blank or wildcard, and otherwise the text as typed.
#include "common/destination.h"
#include "files/dos_path.h"
#include "files/windows_1252.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QString drives;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/tarvolin-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    drives = QString::fromLocal8Bit(pattern);
    QDir(drives).mkpath(QStringLiteral("c"));
    QDir(drives).mkpath(QStringLiteral("d"));
    files::DriveMap map;
    map.set(u'C', files::HostPath(drives + QStringLiteral("/c")));
    map.set(u'D', files::HostPath(drives + QStringLiteral("/d")));
    files::setDriveMap(map);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString typed =
        files::decodeWindows1252(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::optional<QString> path = common::CheckDestination(typed);
    if (!path)
        return 0;
    const QString& p = *path;
    // A bare drive ("C:") stands as typed; anything longer has its backslash after the colon.
    if (p.size() < 2 || p[1] != u':' || (p.size() > 2 && p[2] != u'\\') || !files::driveAvailable(p[0]))
        std::abort();
    if (p.size() > 3 && p.contains(QStringLiteral("\\\\")))
        std::abort();
    if (p.contains(u' ') || p.contains(u'*') || p.contains(u'?') || p.indexOf(u':', 2) >= 0)
        std::abort();
    QString asTyped = p;
    if (!typed.contains(asTyped) && p.size() > 2)
        asTyped.remove(2, 1); // the backslash the check put after the drive
    if (!typed.contains(asTyped))
        std::abort();
    if (files::currentDrive() != p[0].toUpper())
        std::abort();
    return 0;
}
