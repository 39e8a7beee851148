#include "files/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace files {

HostPath programFilePath(const QString& name)
{
    if (!QCoreApplication::instance())
        return HostPath();
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(name);
    if (QFileInfo::exists(beside))
        return HostPath(beside);
    return HostPath(QDir::cleanPath(here.filePath(QStringLiteral(TARVOLIN_PRIVATE_RELATIVE_DIR) + u'/' + name)));
}

} // namespace files
