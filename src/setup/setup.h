#pragma once
// Setting up the CD for one user, as the CD's installer did on its desktop: the installation
// directory C:\VELMARO\ under the user's data directory with a copy of the catalogue and the
// velmaro.ini that names the CD root and that directory, and the drive map that gives C: and
// the CD's letter D: their places. A source that is no such CD, or any file that cannot be
// read, is refused before anything is written.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace setup {

// Where a user's files go: $XDG_DATA_HOME and $XDG_CONFIG_HOME, each ~/.local/share or
// ~/.config when unset or not absolute.
struct Places {
    QString dataHome;
    QString configHome;
    static Places fromEnvironment();

    QString driveC() const; // the folder drive C: stands for
    QString installDir() const; // C:\VELMARO\ on the host
    QString drivesConf() const; // the user's drive map
};

struct Request {
    QString source; // a mounted CD (a directory) or an ISO 9660 image file
    QString catalogue; // a catalogue file to copy instead of the one on the CD; "" for that one
};

struct Result {
    bool ok = false;
    QStringList written; // one line for each file written
    QString error; // what is wrong or missing, when not ok
};

Result setUp(const Request& request, const Places& places);

// What velmaro.ini holds after a setup: the CD root, then the installation directory.
inline constexpr char kConfigText[] = "D:\\\r\nC:\\VELMARO\\\r\n";

// drives.conf's text with an entry for each of the letters: the first line that names a letter
// (as the drive map reads it) takes the new entry, later lines that name it are dropped, and
// letters no line names are added at the end; every other line is kept as it is.
QByteArray mergeDrivesConf(const QByteArray& old, const std::vector<std::pair<QChar, QString>>& entries);

// Whether the drive map reads a path written after "X=" back as it is; "" when it does,
// otherwise what stands in the way.
QString drivesConfCannotHold(const QString& path);

} // namespace setup
