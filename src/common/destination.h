#pragma once
// The destination path check and the copy loop shared by the two copy dialogs.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace common {

// The characters a directory name of a destination may hold; a-z count as A-Z.
extern const QString ValidNameChars;

// The typed destination checked and normalised (c:games becomes c:\games), or nullopt when it
// is rejected. Once the path's form has passed, its drive becomes the current drive.
std::optional<QString> CheckDestination(const QString& text);

// One file to copy: its source (a DOS or host path) and the name it gets in the destination.
struct CopyFile {
    QString source;
    QString name;
};

// Makes the directory the whole path names, one level only (its parent must exist), and says
// whether it is there afterwards (made now or before), or a file stands in its place, or it
// could not be made.
enum class Destination { Ready, IsAFile, NotMade };
Destination MakeDestination(const QString& path);

// The files of one copy in copy order, each given just before it is copied; nullopt after the
// last.
using NextFile = std::function<std::optional<CopyFile>()>;
NextFile eachOf(std::vector<CopyFile> files);

// Copies the files into the directory in the order given, replacing files of the same name.
// `between` runs before every file but the first; the copy ends there when it answers false.
// Returns the names of the files that could not be copied, in that order.
QStringList CopyFilesTo(const QString& path, const NextFile& next, const std::function<bool()>& between);
QStringList CopyFilesTo(const QString& path, const std::vector<CopyFile>& files);

} // namespace common
