#pragma once
#include <QChar>
#include <QString>
#include <map>
#include <memory>

namespace files {

class IsoImage;

// Which host directory each DOS drive letter stands for (upper-case letters).
class DriveMap {
public:
    // The user's drives.conf (the file $TARVOLIN_DRIVES names, else the one under
    // $XDG_CONFIG_HOME/tarvolin/), the Wine prefix's dosdevices, mounted CD file systems.
    // On Windows every existing drive stands for itself.
    static DriveMap fromSystem();
    struct Sources {
        QString drivesConf;  // path of drives.conf ("" = none)
        QString dosdevices;  // path of a Wine prefix's dosdevices folder ("" = none)
        QString mounts;      // path of a mounts table such as /proc/self/mounts ("" = none)
    };
    // The first source that names a letter keeps it. drives.conf: "D=/media/cdrom", one letter
    // a line, blanks around allowed, "~" for the home directory, "#" at the start of a line or
    // after a blank starts a comment; lines that are not of that form, or name a relative
    // path, are ignored; a line naming a file rather than a directory names an ISO 9660
    // image (setImage). dosdevices: links "c:" (device entries "d::" are ignored). Mounts:
    // iso9660 and udf mount points not yet a root, lettered from D: on over the free letters.
    static DriveMap fromSources(const Sources& sources);

    // Roots are kept absolute and cleaned; an empty root removes the letter, a letter outside
    // A-Z is ignored.
    void set(QChar letter, const QString& hostRoot);
    QString root(QChar letter) const;  // "" when the letter has no entry
    bool has(QChar letter) const;
    const std::map<QChar, QString>& entries() const { return m_roots; }

    // An ISO 9660 image file as the drive, opened here once and shared by every copy of the
    // map; root() is then the image file. A file that is no readable image leaves the drive
    // unavailable, as an unmapped one, and says so in one line on standard error; false then.
    bool setImage(QChar letter, const QString& imageFile);
    bool isImage(QChar letter) const;  // the letter names an image file, readable or not
    // Null unless the letter is an image drive whose image could be read.
    std::shared_ptr<const IsoImage> image(QChar letter) const;
    // What is wrong with an image drive's image ("is truncated"); "" for any other letter.
    QString imageFailure(QChar letter) const;

private:
    std::map<QChar, QString> m_roots;
    std::map<QChar, std::shared_ptr<const IsoImage>> m_images;  // null: an unreadable image
    std::map<QChar, QString> m_imageFailures;
};

// The map the whole program uses; built from the system on first use.
const DriveMap& driveMap();
// Replaces the map; the current drive starts again from the current directory.
void setDriveMap(const DriveMap& map);

// A DOS path ("D:\overview\abc.txt"), or a host path where '\' reads as '/', as a host path.
// Each component that exists is matched exactly first, then without case; trailing blanks and
// dots of a component are not part of its name. Components that do not exist are kept as
// written, so the result also names files yet to be made. Empty when the drive has no entry.
// "X:name" is read from the drive's root; ".." never climbs above a drive's root. Relative
// host paths come back absolute. On an image drive the result is the image file's path followed
// by the names inside the image (see file_access.h), empty when the image could not be read.
QString hostPath(const QString& path);

// A host path in its DOS form where a drive's root holds it, otherwise unchanged.
QString dosPath(const QString& host);

// The process's current directory in DOS form where a drive holds it.
QString currentDirectory();

// The letter has an entry whose root is an existing directory, or a readable image.
bool driveAvailable(QChar letter);

// The current drive of the destination check (upper case): at start the drive of the current
// directory, else C. Setting an unavailable drive fails and keeps the old one.
QChar currentDrive();
bool setCurrentDrive(QChar letter);

} // namespace files
