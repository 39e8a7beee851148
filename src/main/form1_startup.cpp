// The start-up list, read while Qt connects to the display and the window is built.
#include "main/form1.h"

#include "common/config.h"
#include "common/contracts.h"
#include "catalogue/catalogue_early.h"
#include "files/dos_path.h"

using namespace common;

void Form1::readCatalogueEarly()
{
    // The file and record source that step 5 of Form_Load names, found as it finds them. Only
    // where the configuration reads cleanly: when ReadConfig has a failure to report, the user
    // reads it first, and the catalogue is opened after that, where it always was.
    const QString startDir = rtrim(files::currentDirectory().text()).toLower();
    const std::optional<QString> installDir = configuredInstallDir(startDir);
    if (installDir)
        if (const auto host = files::hostPath(files::DosPath(*installDir + kDatabaseFile)))
            catalogue::startEarlyRead(*host, kTable);
}
