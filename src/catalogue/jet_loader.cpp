#include "catalogue/jet_loader.h"

#include "files/program_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace catalogue::jet {
namespace {

HelperSettings& settings()
{
    static HelperSettings s;
    return s;
}

void stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace

HelperSettings helperSettings() { return settings(); }
void setHelperSettings(const HelperSettings& s) { settings() = s; }

QString helperProgram()
{
    if (!settings().program.isEmpty())
        return settings().program;
#ifdef Q_OS_WIN
    return files::programFilePath(QStringLiteral("tarvolin-jet.exe")).path();
#else
    return files::programFilePath(QStringLiteral("tarvolin-jet")).path();
#endif
}

bool loadTable(const QString& hostFile, int checkedFd, const QString& table, StreamSink& sink)
{
    const HelperSettings limits = settings();
    const QString program = helperProgram();
    if (program.isEmpty())
        return false;

    QProcess process;
    QString file = hostFile;
#ifndef Q_OS_WIN
    // The helper inherits the descriptor (ours is close-on-exec) and opens it through the
    // kernel's link to the open file, which names that file, not whatever the path holds now.
    if (checkedFd >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
        file = QStringLiteral("/proc/self/fd/%1").arg(checkedFd);
        process.setChildProcessModifier(
            [checkedFd] { ::fcntl(checkedFd, F_SETFD, ::fcntl(checkedFd, F_GETFD) & ~FD_CLOEXEC); });
    }
#else
    Q_UNUSED(checkedFd);
#endif
    // libmdb talks on stderr about damaged pages; nobody reads it, so it must not pile up.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, {file, table}, QIODevice::ReadOnly);
    if (!process.waitForStarted(std::max(limits.idleTimeoutMs, 1))) {
        stop(process);
        return false;
    }

    StreamParser parser(sink);
    QDeadlineTimer overall(limits.totalTimeoutMs);
    qint64 received = 0;
    const auto drain = [&]() {
        const QByteArray chunk = process.readAllStandardOutput();
        received += chunk.size();
        return received <= limits.maxStreamBytes &&
               parser.feed(std::string_view(chunk.constData(), std::size_t(chunk.size())));
    };
    for (;;) {
        if (!drain()) {
            stop(process);
            return false;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        const int wait = int(std::min<qint64>(limits.idleTimeoutMs, overall.remainingTime()));
        if (wait <= 0) {
            stop(process);
            return false;
        }
        if (!process.waitForReadyRead(wait)) {
            // Either it ended (the rest of its output is read above) or it is hung.
            if (process.state() != QProcess::NotRunning) {
                stop(process);
                return false;
            }
        }
    }
    if (!drain())
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && parser.complete();
}

} // namespace catalogue::jet
