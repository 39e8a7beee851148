#pragma once
// The drive letters of the DOS view and what each stands for: a directory of the host or an ISO
// 9660 image file, each read through its source (cd_source.h), chosen once when the drive is set.
#include "files/cd_source.h"
#include "files/paths.h"

#include <QChar>

#include <map>
#include <memory>

namespace files {

class DriveMap {
public:
    // The user's drives.conf (the file $TARVOLIN_DRIVES names, else the one under
    // $XDG_CONFIG_HOME/tarvolin/), the Wine prefix's dosdevices, mounted CD file systems.
    // On Windows every existing drive stands for itself.
    static DriveMap fromSystem();
    struct Sources {
        HostPath drivesConf; // drives.conf (empty = none)
        HostPath dosdevices; // a Wine prefix's dosdevices folder (empty = none)
        HostPath mounts; // a mounts table such as /proc/self/mounts (empty = none)
    };
    // The first source that names a letter keeps it. drives.conf: "D=/media/cdrom", one letter
    // a line, blanks around allowed, "~" for the home directory, "#" at the start of a line or
    // after a blank starts a comment; lines that are not of that form, or name a relative
    // path, are ignored; a line naming a file rather than a directory names an ISO 9660
    // image (setImage). dosdevices: links "c:" (device entries "d::" are ignored). Mounts:
    // iso9660 and udf mount points not yet a root, lettered from D: on over the free letters.
    static DriveMap fromSources(const Sources& sources);

    // The letter as a directory tree. Roots are kept absolute and cleaned; an empty root
    // removes the letter, a letter outside A-Z is ignored.
    void set(QChar letter, const HostPath& root);
    // The letter as an ISO 9660 image file, opened here once and shared by every copy of the
    // map; root() is then the image file. A file that is no readable image leaves the drive
    // unavailable, as an unmapped one, and says so in one line on standard error; false then.
    bool setImage(QChar letter, const HostPath& imageFile);

    HostPath root(QChar letter) const; // empty when the letter has no entry
    bool has(QChar letter) const;
    const std::map<QChar, HostPath>& entries() const { return m_roots; }
    // What the drive holds; null when the letter has no entry or its image could not be read.
    std::shared_ptr<const CdSource> source(QChar letter) const;
    // What is wrong with an image drive's image ("is truncated"); "" for any other letter.
    QString imageFailure(QChar letter) const;

private:
    std::map<QChar, HostPath> m_roots;
    std::map<QChar, std::shared_ptr<const CdSource>> m_sources;
    std::map<QChar, QString> m_imageFailures;
};

// The map the whole program uses; built from the system on first use.
const DriveMap& driveMap();
// Replaces the map; the current drive starts again from the current directory.
void setDriveMap(const DriveMap& map);
// Grows each time the map is replaced, for answers kept while the map stays the same.
quint64 driveMapGeneration();

// The letter has an entry whose root is an existing directory, or a readable image.
bool driveAvailable(QChar letter);

// The current drive of the destination check (upper case): at start the drive of the current
// directory, else C. Setting an unavailable drive fails and keeps the old one.
QChar currentDrive();
bool setCurrentDrive(QChar letter);

} // namespace files
