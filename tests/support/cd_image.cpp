/*
 * Runs xorriso as a child process to build an image from a directory tree, and searches an image's
 * bytes for a directory record. A test can ask xorrisoMissing first; makeImage then waits for the
 * run to end and reports its result.
 */
#include "cd_image.h"

#include <QProcess>
#include <QStandardPaths>

namespace testing_support {

QString xorrisoMissing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
        return QStringLiteral("xorriso is not installed (apt-get install xorriso); image tests skipped");
    return {};
}

bool makeImage(const QString& tree, const QString& image, ImageKind kind, QString* log)
{
    QStringList args{QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet")};
    if (kind == ImageKind::Level1)
        args << QStringLiteral("-iso-level") << QStringLiteral("1") << QStringLiteral("--norock");
    else if (kind == ImageKind::Joliet)
        args << QStringLiteral("-J") << QStringLiteral("-R");
    else
        args << QStringLiteral("-R");
    args << QStringLiteral("-o") << image << tree;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xorriso"), args);
    // False after 60 seconds or when the program did not start; the exit status and code count
    // only once it has finished.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        p.kill();
    if (log)
        *log = QString::fromLocal8Bit(p.readAll());
    return ok;
}

qint64 directoryRecordOffset(const QByteArray& image, const QByteArray& name)
{
    // A record: length, extended-attribute length, ..., name length at 32, the name at 33.
    for (qsizetype at = image.indexOf(name); at >= 0; at = image.indexOf(name, at + 1)) {
        // "TC.TXT;1" has 8 characters, so byte 32 of the record must hold 8 and its length byte at
        // least 41; the same text in a file's contents would rarely fit both.
        const qsizetype record = at - 33;
        if (record >= 0 && quint8(image[record + 32]) == name.size() &&
            quint8(image[record]) >= 33 + name.size())
            return record;
    }
    return -1;
}

} // namespace testing_support
