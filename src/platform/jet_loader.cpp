/*
 * Reads one table of a database file by running a helper program and passing what it writes on
 * standard output to a StreamParser built on the caller's sink. loadTable finds the helper, starts
 * it, then takes turns between emptying the pipe and waiting, until the process ends or a limit is
 * passed. The settings are shared by the whole process and kept without a lock. A load counts only
 * when the helper exits normally with code 0 and the parser has a complete stream.
 */
#include "jet_loader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace platform::jet {
namespace {

HelperSettings& settings()
{
    static HelperSettings s;
    return s;
}

void stop(QProcess& process)
{
    // A kill only asks for the end; the wait, two seconds at most, lets QProcess see it before the
    // object is destroyed.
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
    // applicationDirPath needs the application object, so without one only a configured program
    // can be used.
    if (!QCoreApplication::instance())
        return QString();
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("tarvolin-jet.exe");
#else
    const QString name = QStringLiteral("tarvolin-jet");
#endif
    // In the build tree the helper stands beside the program; installed, it lives with the
    // program's private files.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // Returned without a check: a helper missing here too shows up as a failed start in loadTable.
    return QDir::cleanPath(here.filePath(QStringLiteral(TARVOLIN_HELPER_RELATIVE_DIR) + u'/' + name));
}

bool loadTable(const QString& hostFile, const QString& table, StreamSink& sink)
{
    const HelperSettings limits = settings();
    const QString program = helperProgram();
    if (program.isEmpty())
        return false;

    QProcess process;
    // libmdb talks on stderr about damaged pages; nobody reads it, so it must not pile up.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, {hostFile, table}, QIODevice::ReadOnly);
    // A negative timeout would make Qt wait without end, so at least 1 ms is passed.
    if (!process.waitForStarted(std::max(limits.idleTimeoutMs, 1))) {
        stop(process);
        return false;
    }

    StreamParser parser(sink);
    QDeadlineTimer overall(limits.totalTimeoutMs);
    qint64 received = 0;
    const auto drain = [&]() {
        const QByteArray chunk = process.readAllStandardOutput();
        // Counted before parsing, so the chunk that crosses the limit never reaches the parser.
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
        // The shorter limit wins: with 5000 ms idle and 1200 ms left overall, it waits 1200.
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
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           parser.complete();
}

} // namespace platform::jet
