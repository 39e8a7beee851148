#pragma once
#include "files/paths.h"

#include <QString>

namespace files {

// A file of the program's own (its Jet helper, its sound module): beside the program in the
// build tree, with the program's private files once installed. Empty before the application
// object exists.
HostPath programFilePath(const QString& name);

} // namespace files
