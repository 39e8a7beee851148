#include "platform/program_start_qt.h"

#include "platform/pointer.h"

#include "files/dos_path.h"
#include "files/private_directory.h"
#include "files/text_file.h"
#include "files/windows_1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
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
#include <QTimer>
#include <QtEndian>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

struct Launch {
    QString program;
    QStringList arguments;
    QString workingDirectory; // "" = ours
    // The editor: watched, since its exit status says whether the file opened, and started
    // with the desktop's start-up notification.
    bool editor = false;
    // The private copy the program was handed, if any: it stays while the program runs.
    files::HostPath handed;
};

// Sizes in a message: what is needed rounded up, what is free rounded down, so that the two
// never read the same.
QString sizeText(qint64 bytes, bool up)
{
    constexpr qint64 kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    const auto tenths = [&](qint64 unit) {
        const qint64 t = up ? (bytes * 10 + unit - 1) / unit : bytes * 10 / unit;
        return QString::number(t / 10) + u'.' + QString::number(t % 10);
    };
    if (bytes < kMb)
        return QString::number(up ? (bytes + kKb - 1) / kKb : bytes / kKb) + QStringLiteral(" KB");
    if (bytes < kGb)
        return tenths(kMb) + QStringLiteral(" MB");
    return tenths(kGb) + QStringLiteral(" GB");
}

// What to tell the user when the copy that a start needs failed; `what` says what could not
// be done ("D:\catalog.exe cannot be started"), `copy` what needed copying.
QString copyFailure(const files::HandOverControl& c, const QString& what, const QString& copy)
{
    using Failure = files::HandOverControl::Failure;
    switch (c.failure) {
    case Failure::NoRoom:
        return QStringLiteral("%1: %2 needs %3, but the temporary directory %4 has %5 free.")
            .arg(what, copy, sizeText(c.needed, true), QDir::toNativeSeparators(c.where),
                 sizeText(c.available, false));
    case Failure::NotWritten:
        return QStringLiteral("%1: %2 could not be written to the temporary directory %3 (%4).")
            .arg(what, copy, QDir::toNativeSeparators(c.where), c.error);
    default: return {};
    }
}

// A path of the command line as an existing file, on disk or inside a CD image.
std::optional<files::Location> existingFile(const QString& path)
{
    std::optional<files::Location> at = files::locate(files::DosPath(path));
    if (!at || at->kind() != files::EntryKind::File)
        return std::nullopt;
    return at;
}

// The file's own name, as the CD holds it.
QString fileName(const files::Location& file)
{
    return file.names().isEmpty() ? QString() : file.names().last();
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
// or asks. The copies lie in a private directory (files/private_directory.h), read-only like
// it, and are held to the text loader's limit, as a text shown in the window is.
class TextCopies {
public:
    // The copy of the text file (on disk or in an image), or "" when it cannot be read or
    // written; *control says why. A copy that holds the same text already is handed out
    // again, so an editor that has it open finds the file it knows.
    QString utf8Copy(const files::Location& source, files::HandOverControl* control, bool* tooLarge)
    {
        using Failure = files::HandOverControl::Failure;
        const std::lock_guard lock(m_mutex);
        control->where = QDir::tempPath();
        const QString dir = m_dir.path();
        if (dir.isEmpty()) {
            control->failure = Failure::NotWritten;
            control->error = QStringLiteral("the private directory could not be made");
            return {};
        }
        std::unique_ptr<QIODevice> in = source.open();
        if (!in) {
            control->failure = Failure::Missing;
            return {};
        }
        // Each byte is one character, and at least one byte of UTF-8.
        qint64 available = 0, block = 0;
        const qint64 needed = in->size() + 4096;
        if (files::freeSpace(dir, &available, &block) && needed > available) {
            control->failure = Failure::NoRoom;
            control->needed = needed;
            control->available = std::max<qint64>(available, 0);
            return {};
        }
        const QString target = dir + u'/' + fileName(source);
        const QString part = target + QStringLiteral(".part");
        QFile::setPermissions(dir, kWritable);
        QFile::remove(part);
        bool ok = convert(*in, part, control, tooLarge);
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
    static constexpr qint64 kChunk = qint64(1) << 20;

    // Windows-1252 is one byte a character, so the text converts chunk by chunk; a file that
    // holds more than it said (a growing one) is still held to the limit.
    static bool convert(QIODevice& in, const QString& to, files::HandOverControl* control, bool* tooLarge)
    {
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            control->failure = files::HandOverControl::Failure::NotWritten;
            control->error = out.errorString();
            return false;
        }
        QByteArray chunk(kChunk, Qt::Uninitialized);
        qint64 total = 0;
        bool whole = true;
        while (whole) {
            if (control->stopped()) {
                control->failure = files::HandOverControl::Failure::Stopped;
                return false;
            }
            const qint64 n = in.read(chunk.data(), kChunk);
            if (n < 0) {
                control->failure = files::HandOverControl::Failure::Missing;
                return false;
            }
            if (n == 0)
                break;
            total += n;
            if (total > files::kMaxTextFileBytes) {
                *tooLarge = true;
                return false;
            }
            const QByteArray utf8 =
                files::decodeWindows1252(QByteArray::fromRawData(chunk.constData(), n)).toUtf8();
            // A short write says nothing of why; the next one does.
            qint64 at = 0;
            while (at < utf8.size()) {
                const qint64 wrote = out.write(utf8.constData() + at, utf8.size() - at);
                if (wrote <= 0)
                    break;
                at += wrote;
            }
            whole = at == utf8.size();
        }
        if (whole && out.flush() && out.error() == QFileDevice::NoError)
            return true;
        control->failure = files::HandOverControl::Failure::NotWritten;
        control->error = out.errorString();
        return false;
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

    std::mutex m_mutex;
    files::PrivateDirectory m_dir{QStringLiteral("tarvolin-text")};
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
Machine machineOf(const files::Location& file, bool com)
{
    const std::unique_ptr<QIODevice> in = file.open();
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
    for (const char* lib :
         {"lib/wine", "lib64/wine", "lib32/wine", "lib/x86_64-linux-gnu/wine", "lib/i386-linux-gnu/wine"}) {
        for (const auto& [side, runs] :
             {std::pair{"/i386-windows", &found.i386}, std::pair{"/x86_64-windows", &found.amd64}}) {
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

bool wineRuns(const QString& wine, const files::Location& program, bool com)
{
    const Machine machine = machineOf(program, com);
    if (machine != Machine::I386 && machine != Machine::Amd64)
        return false;
    const WineArchitectures runs = wineArchitectures(wine);
    return machine == Machine::I386 ? runs.i386 : runs.amd64;
}

#endif

// What a command line comes to: the launch, or nothing, and then perhaps why.
struct Resolved {
    std::optional<Launch> launch;
    QString why; // more than that the start failed, where there is more to say
};

// The DOS path of the directory a path lies in, as the command line wrote it.
QString directoryOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return cut < 0 ? QStringLiteral(".") : path.left(cut + 1);
}

Resolved editor(const QString& document, const std::atomic<bool>& stop)
{
    const QString path = unquoted(document);
    const std::optional<files::Location> found = existingFile(path);
    if (!found)
        return {};
    files::HandOverControl control{.stop = &stop};
    const QString what = path + QStringLiteral(" cannot be opened in the editor");
    const QString tooLargeText =
        what +
        QStringLiteral(": it is larger than %1 MB.").arg(files::kMaxTextFileBytes / (qint64(1024) * 1024));
    if (const std::unique_ptr<QIODevice> text = found->open();
        text && text->size() > files::kMaxTextFileBytes)
        return {std::nullopt, tooLargeText};
#ifdef Q_OS_WIN
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("notepad"));
    // A file inside a CD image reaches the editor as a read-only copy of its own.
    const std::optional<files::HostPath> handed = editor.isEmpty() ? std::nullopt : found->handOver(&control);
    if (!handed)
        return {std::nullopt, copyFailure(control, what, QStringLiteral("its copy"))};
    return {Launch{editor, {QDir::toNativeSeparators(handed->path())}, {}, false, *handed}};
#else
    const QString editor = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (editor.isEmpty())
        return {};
    bool tooLarge = false;
    const QString file = textCopies().utf8Copy(*found, &control, &tooLarge);
    if (tooLarge)
        return {std::nullopt, tooLargeText};
    if (file.isEmpty())
        return {std::nullopt, copyFailure(control, what, QStringLiteral("its copy"))};
    return {Launch{editor, {file}, {}, true, files::HostPath(file)}};
#endif
}

Resolved program(const QString& path, const files::Location& found, const QString& argument,
                 const std::atomic<bool>& stop)
{
    QStringList arguments;
    if (!argument.isEmpty())
        arguments << argument;
#ifndef Q_OS_WIN
    const QString suffix = QFileInfo(fileName(found)).suffix().toLower();
    const bool dosProgram = suffix == u"exe" || suffix == u"com";
    // Decided first: nothing is copied out of an image for a program that cannot run.
    const QString wine = dosProgram ? QStandardPaths::findExecutable(QStringLiteral("wine")) : QString();
    if (dosProgram && (wine.isEmpty() || !wineRuns(wine, found, suffix == u"com")))
        return {};
#endif
    // A program inside a CD image runs from a copy of its whole directory, so that it finds
    // the files beside it; on disk this is the program itself. A copy that failed is never
    // run: a program cut short would start and fail in ways no one could tell.
    files::HandOverControl control{.stop = &stop};
    const std::optional<files::HostPath> handed = found.handOverWithDirectory(&control);
    if (!handed)
        return {std::nullopt, copyFailure(control, path + QStringLiteral(" cannot be started"),
                                          QStringLiteral("the copy of its directory ") + directoryOf(path))};
    const QString& host = handed->path();
    const QFileInfo info(host);
    const QString dir = info.absolutePath();
    // Only a copy needs keeping while the program runs.
    const files::HostPath copy = found.hostPath() ? files::HostPath() : files::HostPath(dir);
#ifdef Q_OS_WIN
    return {Launch{QDir::toNativeSeparators(host), arguments, dir, false, copy}};
#else
    if (dosProgram) {
        arguments.prepend(host);
        return {Launch{wine, arguments, dir, false, copy}};
    }
    if (!info.isExecutable())
        return {};
    return {Launch{host, arguments, dir, false, copy}};
#endif
}

Resolved resolve(const QString& commandLine, const std::atomic<bool>& stop)
{
    const QString line = skipBlanks(commandLine);
    static const QString kNotepad = QStringLiteral("notepad");
    if (line.startsWith(kNotepad, Qt::CaseInsensitive) &&
        (line.size() == kNotepad.size() || line.at(kNotepad.size()) == u' '))
        return editor(skipBlanks(line.mid(kNotepad.size())), stop);

    if (line.startsWith(u'"')) {
        const qsizetype close = line.indexOf(u'"', 1);
        if (close < 0)
            return {};
        const QString path = line.mid(1, close - 1);
        const std::optional<files::Location> found = existingFile(path);
        if (!found)
            return {};
        return program(path, *found, skipBlanks(line.mid(close + 1)), stop);
    }
    const std::optional<files::Location> found = line.isEmpty() ? std::nullopt : existingFile(line);
    if (!found)
        return {};
    return program(line, *found, {}, stop);
}

// Runs `work` on a thread of its own: a copy out of an image may take seconds. The window goes
// on meanwhile (painting, timers, the ending signals; the user's input waits for the end), with
// the hourglass over the screen once the work has taken longer than a moment. False when the
// program began to end before the work was done: the work was told to stop, and waited for.
bool offTheWindowThread(const std::function<void(const std::atomic<bool>& stop)>& work)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        work(stop);
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const Pointer saved = pointers().screen();
    bool hourglass = false;
    QTimer moment;
    moment.setSingleShot(true);
    QObject::connect(&moment, &QTimer::timeout, [&] {
        hourglass = true;
        pointers().setScreen(Pointer::Hourglass);
    });
    moment.start(20);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    moment.stop();
    if (hourglass)
        pointers().setScreen(saved);
    const bool done = finished;
    stop = !done;
    worker.join();
    return done;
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
                     [process, hasContext, receiver,
                      failedLater = std::move(failedLater)](int status, QProcess::ExitStatus how) {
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
    if (!launch.handed.isEmpty())
        files::notePrivateUser(launch.handed, process->processId());
    return true;
}
#endif

} // namespace

bool QtPrograms::start(const QString& commandLine, int, QObject* context, std::function<void()> failedLater)
{
    m_lastRefusal.clear();
    Resolved resolved;
    if (!offTheWindowThread([&](const std::atomic<bool>& stop) { resolved = resolve(commandLine, stop); }))
        return false;
    if (!resolved.launch) {
        m_lastRefusal = resolved.why;
        return false;
    }
    const Launch& launch = *resolved.launch;
#ifndef Q_OS_WIN
    if (launch.editor)
        return startWatched(launch, context, std::move(failedLater));
#else
    Q_UNUSED(context);
    Q_UNUSED(failedLater);
#endif
    qint64 pid = 0;
    if (!QProcess::startDetached(launch.program, launch.arguments, launch.workingDirectory, &pid))
        return false;
    if (!launch.handed.isEmpty())
        files::notePrivateUser(launch.handed, pid);
    return true;
}

} // namespace platform
