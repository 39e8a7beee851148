// Stand-in until the path layer lands: '\' reads as '/', nothing else.
#include "dos_path.h"

#include <QDir>

namespace platform::fs {
DriveMap DriveMap::fromSystem() { return {}; }
DriveMap DriveMap::fromSources(const Sources&) { return {}; }
// Both lookups fold case the same way, so 'c' and 'C' share one entry and a second set() replaces
// the first.
void DriveMap::set(QChar letter, const QString& hostRoot) { m_roots[letter.toUpper()] = hostRoot; }
QString DriveMap::root(QChar letter) const
{
    const auto it = m_roots.find(letter.toUpper());
    // A null string means unmapped; has() tells that from a drive mapped to an empty root.
    return it == m_roots.end() ? QString() : it->second;
}
bool DriveMap::has(QChar letter) const { return m_roots.count(letter.toUpper()) != 0; }
namespace {
DriveMap& map()
{
    // Built on first use; setDriveMap() assigns into this same object, so references from
    // driveMap() see the new map.
    static DriveMap m = DriveMap::fromSystem();
    return m;
}
} // namespace
const DriveMap& driveMap() { return map(); }
void setDriveMap(const DriveMap& m) { map() = m; }
QString hostPath(const QString& path)
{
    QString p = path;
    // "C:\DATA\A.TXT" becomes "C:/DATA/A.TXT": the drive letter stays and the map is not
    // consulted.
    p.replace(u'\\', u'/');
    return p;
}
QString dosPath(const QString& host) { return host; }
QString currentDirectory() { return QDir::currentPath(); }
bool driveAvailable(QChar letter) { return map().has(letter); }
QChar currentDrive() { return u'C'; }
bool setCurrentDrive(QChar) { return true; }
} // namespace platform::fs
