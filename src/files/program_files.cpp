#include "files/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace files {

HostPath programFilePath(const QString& fileName)
{
    if (!QCoreApplication::instance())
        return HostPath();
    return programFilePath(fileName, HostPath(QCoreApplication::applicationDirPath()));
}

HostPath programFilePath(const QString& fileName, const HostPath& programDir)
{
    if (fileName.isEmpty() || programDir.isEmpty())
        return HostPath();
    const QDir here(programDir.path());
    for (const QString& candidate :
         {here.filePath(fileName),
          QDir::cleanPath(here.filePath(QStringLiteral(TARVOLIN_PRIVATE_RELATIVE_DIR) + u'/' + fileName))}) {
        if (QFileInfo(candidate).isFile())
            return HostPath(candidate);
    }
    return HostPath();
}

} // namespace files
