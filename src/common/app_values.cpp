#include "common/app_values.h"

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
    InstallDir.clear();
    UtilityDir.clear();
    PublishersLoaded = 0;
}

} // namespace common
