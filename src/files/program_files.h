#pragma once
#include <QString>

namespace files {

// A file of the program's own (its Jet helper, its sound module), by its file name: beside
// the program in the build tree, with the program's private files once installed. Empty when
// neither place holds it, and before the application object exists.
QString programFilePath(const QString& fileName);

// The same for a program that lies in programDir.
QString programFilePath(const QString& fileName, const QString& programDir);

} // namespace files
