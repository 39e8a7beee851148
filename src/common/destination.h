#pragma once
// The destination path check and the copy loop shared by the two copy dialogs.
#include <QString>
#include <QStringList>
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

// Makes the directory the whole path names, one level only (its parent must exist). True when
// the directory is there afterwards, made now or before.
bool MakeDestination(const QString& path);

// Copies the files into the directory in the given order, replacing files of the same name.
// Returns the names of the files that could not be copied, in that order.
QStringList CopyFilesTo(const QString& path, const std::vector<CopyFile>& files);

} // namespace common
