/*
 * Storage for the run-wide values, with one function that empties them together.
 */
#include "common/app_values.h"

#include "files/dos_path.h"

namespace common {

QString StartDir;
QString CdRoot;
QString InstallDir;
QString UtilityDir;
qint16 PublishersLoaded = 0;

void resetApplicationValues()
{
    StartDir.clear();
    CdRoot.clear();
    // Clearing CdRoot alone leaves files::setCdRoot's earlier setting standing.
    files::setCdRoot(files::DosPath());
    InstallDir.clear();
    UtilityDir.clear();
    PublishersLoaded = 0;
}

} // namespace common
