#include "platform/program_start_qt.h"

#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <qpa/qplatformnativeinterface.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace platform {

namespace {

struct Launch {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // "" = ours
    // The editor: watched, since its exit status says whether the file opened, and started
    // with the desktop's start-up notification.
    bool editor = false;
};

// A DOS or host path as an existing file, on disk or inside a CD image, or "".
QString existingFile(const QString& path)
{
    const QString host = files::hostPath(path);
    return files::entryKind(host) == files::EntryKind::File ? host : QString();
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

#ifndef Q_OS_WIN

// ---- help texts for today's editors

// Help texts reach the editor as UTF-8 copies: an editor reads Windows-1252 as something else,
// or asks. The copies lie in a private directory, read-only like it, removed at exit.
class TextCopies {
public:
    ~TextCopies()
    {
        if (m_dir)
            QFile::setPermissions(m_dir->path(), kWritable);  // so that it can be removed
    }

    // The copy of the text file (a host path, on disk or in an image), or "" when it cannot be
    // read or written. A copy that holds the same text already is handed out again, so an
    // editor that has it open finds the file it knows.
    QString utf8Copy(const QString& source)
    {
        if (!m_dir) {
            m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvolin-text-XXXXXX"));
            if (!m_dir->isValid()) {
                m_dir.reset();
                return {};
            }
        }
        std::unique_ptr<QIODevice> in = files::openForReading(source);
        if (!in)
            return {};
        const QString dir = m_dir->path();
        const QString target = dir + u'/' + QFileInfo(source).fileName();
        const QString part = target + QStringLiteral(".part");
        QFile::setPermissions(dir, kWritable);
        QFile::remove(part);
        bool ok = convert(*in, part);
        if (ok && sameContents(part, target))
            QFile::remove(part);
        else if (ok)
            ok = QFile::setPermissions(part, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) &&
                 std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
        if (!ok)
            QFile::remove(part);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        return ok ? target : QString();
    }

private:
    static constexpr QFile::Permissions kWritable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    static constexpr qint64 kChunk = 1024 * 1024;

    // Windows-1252 is one byte a character, so the text converts chunk by chunk.
    static bool convert(QIODevice& in, const QString& to)
    {
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        QByteArray chunk(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(chunk.data(), kChunk);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            const QByteArray utf8 = files::decodeWindows1252(QByteArray::fromRawData(chunk.constData(), n)).toUtf8();
            if (out.write(utf8) != utf8.size())
                return false;
        }
        return out.flush() && out.error() == QFileDevice::NoError;
    }

    static bool sameContents(const QString& a, const QString& b)
    {
        QFile fa(a), fb(b);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
            return false;
        while (!fa.atEnd()) {
            const QByteArray ca = fa.read(kChunk);
            if (ca.isEmpty() || ca != fb.read(ca.size()))
                return false;
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

TextCopies& textCopies()
{
    static TextCopies copies;
    return copies;
}

// The start-up notification that an X11 desktop's launchers hand a program: an ID whose _TIME
// is the moment of the user's last key press or click. It lets the window manager raise an
// editor that already runs, which would otherwise open the file behind our window. Empty off
// X11; Wayland's tokens come from the compositor, which Qt gives us no way to ask.
QString startupId(const QString& program)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return {};
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return {};
    auto time = quintptr(native->nativeResourceForScreen(QByteArrayLiteral("appusertime"), screen));
    if (time == 0)
        time = quintptr(native->nativeResourceForScreen(QByteArrayLiteral("gettimestamp"), screen));
    if (time == 0)
        return {};
    static int sequence = 0;
    return QStringLiteral("tarvolin-%1-%2-%3-%4_TIME%5")
        .arg(QCoreApplication::applicationPid())
        .arg(QSysInfo::machineHostName(), QFileInfo(program).fileName())
        .arg(++sequence)
        .arg(time);
}

// ---- Windows programs and the wine that runs them

enum class Machine { None, I386, Amd64, Other };

// The processor a program is made for, from its header. An MZ header alone is a DOS program,
// NE a 16-bit Windows one: both run in 32-bit wine. PE names its machine. A .com needs no
// header; anything else that is no MZ is no program.
Machine machineOf(const QString& file, bool com)
{
    const std::unique_ptr<QIODevice> in = files::openForReading(file);
    if (!in)
        return Machine::None;
    const QByteArray head = in->read(64);
    if (!head.startsWith("MZ") && !head.startsWith("ZM"))
        return com ? Machine::I386 : Machine::None;
    if (head.size() < 64)
        return Machine::I386;
    const quint32 at = qFromLittleEndian<quint32>(head.constData() + 0x3C);
    if (at < 64 || !in->seek(at))
        return Machine::I386;
    const QByteArray next = in->read(6);
    if (next.size() < 6 || !next.startsWith(QByteArrayView("PE\0\0", 4)))
        return Machine::I386;
    switch (qFromLittleEndian<quint16>(next.constData() + 4)) {
    case 0x014C: return Machine::I386;
    case 0x8664: return Machine::Amd64;
    default: return Machine::Other;
    }
}

struct WineArchitectures {
    bool i386 = false;
    bool amd64 = false;
};

// What the installed wine runs, from the Windows side of its libraries (kernel32.dll for each
// processor) in Debian's layout and in wine's own: Debian's wine without wine32:i386 has no
// 32-bit side. A wine laid out otherwise is taken to run both.
WineArchitectures wineArchitectures(const QString& wine)
{
    QDir prefix = QFileInfo(QFileInfo(wine).canonicalFilePath()).dir();
    prefix.cdUp();
    WineArchitectures found;
    bool known = false;
    for (const char* lib : {"lib/wine", "lib64/wine", "lib32/wine", "lib/x86_64-linux-gnu/wine",
                            "lib/i386-linux-gnu/wine"}) {
        for (const auto& [side, runs] : {std::pair{"/i386-windows", &found.i386}, std::pair{"/x86_64-windows", &found.amd64}}) {
            const QString dir = prefix.filePath(QLatin1StringView(lib) + QLatin1StringView(side));
            if (!QFileInfo(dir).isDir())
                continue;
            known = true;
            if (QFileInfo(dir + QStringLiteral("/kernel32.dll")).isFile())
                *runs = true;
        }
    }
    if (!known)
        return {true, true};
    return found;
}

bool wineRuns(const QString& wine, const QString& program, bool com)
{
    const Machine machine = machineOf(program, com);
    if (machine != Machine::I386 && machine != Machine::Amd64)
        return false;
    const WineArchitectures runs = wineArchitectures(wine);
    return machine == Machine::I386 ? runs.i386 : runs.amd64;
}

#endif

std::optional<Launch> editor(const QString& document)
{
    const QString found = existingFile(unquoted(document));
    if (found.isEmpty())
        return std::nullopt;
#ifdef Q_OS_WIN
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("notepad"));
    // A file inside a CD image reaches the editor as a read-only copy of its own.
    const QString file = editor.isEmpty() ? QString() : files::materialise(found);
    if (file.isEmpty())
        return std::nullopt;
    return Launch{editor, {QDir::toNativeSeparators(file)}, {}, false};
#else
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString file = editor.isEmpty() ? QString() : textCopies().utf8Copy(found);
    if (file.isEmpty())
        return std::nullopt;
    return Launch{editor, {file}, {}, true};
#endif
}

std::optional<Launch> program(const QString& found, const QString& argument)
{
    QStringList arguments;
    if (!argument.isEmpty())
        arguments << argument;
#ifndef Q_OS_WIN
    const QString suffix = QFileInfo(found).suffix().toLower();
    const bool dosProgram = suffix == u"exe" || suffix == u"com";
    // Decided first: nothing is copied out of an image for a program that cannot run.
    const QString wine = dosProgram ? QStandardPaths::findExecutable(QStringLiteral("wine")) : QString();
    if (dosProgram && (wine.isEmpty() || !wineRuns(wine, found, suffix == u"com")))
        return std::nullopt;
#endif
    // A program inside a CD image runs from a copy of its whole directory, so that it finds
    // the files beside it; on disk this is the program itself.
    const QString host = files::materialiseWithDirectory(found);
    if (host.isEmpty())
        return std::nullopt;
    const QFileInfo info(host);
    const QString dir = info.absolutePath();
#ifdef Q_OS_WIN
    return Launch{QDir::toNativeSeparators(host), arguments, dir, false};
#else
    if (dosProgram) {
        arguments.prepend(host);
        return Launch{wine, arguments, dir, false};
    }
    if (!info.isExecutable())
        return std::nullopt;
    return Launch{host, arguments, dir, false};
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
        const QString host = existingFile(line.mid(1, close - 1));
        if (host.isEmpty())
            return std::nullopt;
        return program(host, skipBlanks(line.mid(close + 1)));
    }
    const QString host = line.isEmpty() ? QString() : existingFile(line);
    if (host.isEmpty())
        return std::nullopt;
    return program(host, {});
}

#ifndef Q_OS_WIN
// The editor as a child of ours, so that its exit status reaches us; the window goes on at
// once. xdg-open exits non-zero when it found no application or the application failed.
bool startWatched(const Launch& launch, QObject* context, std::function<void()> failedLater)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Ours were used up when we started; a program given them again may be refused.
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    const QString id = startupId(launch.program);
    if (!id.isEmpty())
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), id);

    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(launch.program);
    process->setArguments(launch.arguments);
    process->setWorkingDirectory(launch.workingDirectory);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const bool hasContext = context != nullptr;
    QPointer<QObject> receiver(context);
    QObject::connect(process, &QProcess::finished, process,
                     [process, hasContext, receiver, failedLater = std::move(failedLater)](
                         int status, QProcess::ExitStatus how) {
                         process->deleteLater();
                         if (how == QProcess::NormalExit && status != 0 && failedLater &&
                             (!hasContext || receiver))
                             failedLater();
                     });
    process->start();
    // Only until the program runs, as a detached start waits too.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}
#endif

} // namespace

bool QtPrograms::start(const QString& commandLine, int, QObject* context, std::function<void()> failedLater)
{
    const std::optional<Launch> launch = resolve(commandLine);
    if (!launch)
        return false;
#ifndef Q_OS_WIN
    if (launch->editor)
        return startWatched(*launch, context, std::move(failedLater));
#else
    Q_UNUSED(context);
    Q_UNUSED(failedLater);
#endif
    return QProcess::startDetached(launch->program, launch->arguments, launch->workingDirectory);
}

} // namespace platform
