#include "platform/program_start_qt.h"

#include "files/dos_path.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

namespace platform {

namespace {

struct Launch {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // "" = ours
};

// A path of the command line as an existing file, on disk or inside a CD image.
std::optional<files::Location> existingFile(const QString& path)
{
    std::optional<files::Location> at = files::locate(files::DosPath(path));
    if (!at || at->kind() != files::EntryKind::File)
        return std::nullopt;
    return at;
}

QString unquoted(QString s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

QString skipBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return s.mid(i);
}

std::optional<Launch> editor(const QString& document)
{
    const std::optional<files::Location> found = existingFile(unquoted(document));
    if (!found)
        return std::nullopt;
#ifdef Q_OS_WIN
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("notepad"));
#else
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#endif
    if (editor.isEmpty())
        return std::nullopt;
    // A file inside a CD image reaches the editor as a read-only copy of its own.
    const std::optional<files::HostPath> handed = found->handOver();
    if (!handed)
        return std::nullopt;
    const QString& file = handed->path();
#ifdef Q_OS_WIN
    return Launch{editor, {QDir::toNativeSeparators(file)}, {}};
#else
    return Launch{editor, {file}, {}};
#endif
}

std::optional<Launch> program(const files::Location& found, const QString& argument)
{
    QStringList arguments;
    if (!argument.isEmpty())
        arguments << argument;
#ifndef Q_OS_WIN
    const QString name = found.names().isEmpty() ? QString() : found.names().last();
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool dosProgram = suffix == u"exe" || suffix == u"com";
    // Looked for first: without wine nothing is copied out of an image for nothing.
    const QString wine = dosProgram ? QStandardPaths::findExecutable(QStringLiteral("wine")) : QString();
    if (dosProgram && wine.isEmpty())
        return std::nullopt;
#endif
    // A program inside a CD image runs from a copy of its whole directory, so that it finds
    // the files beside it; on disk this is the program itself.
    const std::optional<files::HostPath> handed = found.handOverWithDirectory();
    if (!handed)
        return std::nullopt;
    const QString& host = handed->path();
    const QFileInfo info(host);
    const QString dir = info.absolutePath();
#ifdef Q_OS_WIN
    return Launch{QDir::toNativeSeparators(host), arguments, dir};
#else
    if (dosProgram) {
        arguments.prepend(host);
        return Launch{wine, arguments, dir};
    }
    if (!info.isExecutable())
        return std::nullopt;
    return Launch{host, arguments, dir};
#endif
}

std::optional<Launch> resolve(const QString& commandLine)
{
    const QString line = skipBlanks(commandLine);
    static const QString kNotepad = QStringLiteral("notepad");
    if (line.startsWith(kNotepad, Qt::CaseInsensitive) &&
        (line.size() == kNotepad.size() || line.at(kNotepad.size()) == u' '))
        return editor(skipBlanks(line.mid(kNotepad.size())));

    if (line.startsWith(u'"')) {
        const qsizetype close = line.indexOf(u'"', 1);
        if (close < 0)
            return std::nullopt;
        const std::optional<files::Location> found = existingFile(line.mid(1, close - 1));
        if (!found)
            return std::nullopt;
        return program(*found, skipBlanks(line.mid(close + 1)));
    }
    // Longest first, so that "D:\My Games\setup.exe" is not read as "D:\My" with an argument.
    for (qsizetype end = line.size(); end > 0; end = line.lastIndexOf(u' ', end - 1)) {
        if (const std::optional<files::Location> found = existingFile(line.left(end)))
            return program(*found, skipBlanks(line.mid(end)));
    }
    return std::nullopt;
}

} // namespace

bool QtPrograms::shell(const QString& commandLine, int)
{
    const std::optional<Launch> launch = resolve(commandLine);
    if (!launch)
        return false;
    return QProcess::startDetached(launch->program, launch->arguments, launch->workingDirectory);
}

} // namespace platform
