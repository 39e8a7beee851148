/*
 * Looks for a file of the program's own in two places relative to the program's directory and
 * returns the first that is a file.
 */
#include "files/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace files {

QString programFilePath(const QString& fileName)
{
    // applicationDirPath() needs the application object.
    if (!QCoreApplication::instance())
        return QString();
    return programFilePath(fileName, QCoreApplication::applicationDirPath());
}

QString programFilePath(const QString& fileName, const QString& programDir)
{
    if (fileName.isEmpty() || programDir.isEmpty())
        return QString();
    const QDir here(programDir);
    // The order matters: a file beside the program wins.
    for (const QString& candidate :
         {here.filePath(fileName),
          QDir::cleanPath(here.filePath(QStringLiteral(TARVOLIN_PRIVATE_RELATIVE_DIR) + u'/' + fileName))}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

} // namespace files
