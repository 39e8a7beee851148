// The real program-start service, on small scripts that stand in for the editor, wine and a
// program on the CD; the PATH is ours for each test.
#include "files/dos_path.h"
#include "platform/program_start.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testing_support::writeFile;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}

// E: is a CD in a temporary directory; bin/ holds the stand-ins and is the whole PATH.
class ProgramStart : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedPath = qgetenv("PATH");
    files::DriveMap savedMap = files::driveMap();

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(bin());
        QDir().mkpath(cd());
        files::DriveMap map;
        map.set(u'E', files::HostPath(cd()));
        files::setDriveMap(map);
        qputenv("PATH", QFile::encodeName(bin()));
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        files::setDriveMap(savedMap);
    }
    QString bin() const { return dir.filePath("bin"); }
    QString cd(const QString& relative = {}) const
    {
        return relative.isEmpty() ? dir.filePath("cd") : dir.filePath("cd/" + relative);
    }
    QString record(const QString& name) const { return dir.filePath(name + ".ran"); }

    // A script that writes its directory and each argument, one a line, to <name>.ran.
    void recorder(const QString& path, const QString& name)
    {
        const QString out = record(name);
        const QByteArray script = "#!/bin/sh\n{ echo \"$PWD\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                                  QFile::encodeName(out) + ".part' && /bin/mv '" + QFile::encodeName(out) +
                                  ".part' '" + QFile::encodeName(out) + "'\n";
        ASSERT_TRUE(writeFile(path, script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What a recorder wrote: its directory, then its arguments; empty if it did not run.
    QStringList ran(const QString& name)
    {
        if (!waitFor([&] { return QFile::exists(record(name)); }))
            return {};
        QFile f(record(name));
        f.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeLast();
        return lines;
    }
    bool start(const QString& commandLine, int windowState = -1)
    {
        return platform::programs().start(commandLine, windowState);
    }
};

TEST_F(ProgramStart, NotepadOpensTheFileTheDosPathNamesInTheEditor)
{
    recorder(bin() + "/xdg-open", "editor");
    ASSERT_TRUE(writeFile(cd("Docs/HELP.TXT"), "help\r\n"));
    ASSERT_TRUE(start("notepad e:\\docs\\help.txt", 1));
    const QStringList got = ran("editor");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], QDir::currentPath());
    EXPECT_EQ(QFileInfo(got[1]).fileName(), "HELP.TXT");
    QFile copy(got[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "help\r\n");
}

TEST_F(ProgramStart, NotepadFailsWithoutTheFileOrWithoutAnEditor)
{
    recorder(bin() + "/xdg-open", "editor");
    EXPECT_FALSE(start("notepad e:\\help.txt", 1));
    EXPECT_FALSE(start("notepad", 1));
    QFile::remove(bin() + "/xdg-open");
    ASSERT_TRUE(writeFile(cd("help.txt"), "help\r\n"));
    EXPECT_FALSE(start("notepad e:\\help.txt", 1));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record("editor")));
}

TEST_F(ProgramStart, AnExeRunsThroughWineInItsOwnDirectory)
{
    recorder(bin() + "/wine", "wine");
    ASSERT_TRUE(writeFile(cd("Vfw11e/SETUP.EXE"), "MZ"));
    ASSERT_TRUE(start("e:\\vfw11e\\setup.exe"));
    EXPECT_EQ(ran("wine"), (QStringList{cd("Vfw11e"), cd("Vfw11e/SETUP.EXE")}));
}

TEST_F(ProgramStart, BlanksAndShellCharactersStayInOneArgument)
{
    recorder(bin() + "/wine", "wine");
    const QString odd = "Disc One; $(touch pwned) & 'x' `y`";
    ASSERT_TRUE(writeFile(cd(odd + "/catalog.exe"), "MZ"));
    ASSERT_TRUE(start("e:\\" + odd + "\\catalog.exe"));
    EXPECT_EQ(ran("wine"), (QStringList{cd(odd), cd(odd + "/catalog.exe")}));
    EXPECT_FALSE(QFile::exists(cd(odd) + "/pwned"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

TEST_F(ProgramStart, AnExeFailsWithoutWineAndAMissingProgramFailsWithIt)
{
    ASSERT_TRUE(writeFile(cd("catalog.exe"), "MZ"));
    EXPECT_FALSE(start("e:\\catalog.exe")); // no wine on the PATH
    recorder(bin() + "/wine", "wine");
    EXPECT_FALSE(start("e:\\vfw11e\\setup.exe")); // wine, but no program
    EXPECT_FALSE(start("f:\\catalog.exe")); // a drive with no entry
    EXPECT_FALSE(start(""));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record("wine")));
}

TEST_F(ProgramStart, AProgramRunsOnItsOwnAndNothingWaitsForIt)
{
    // Writes "started" at once and "done" two seconds later.
    const QString started = dir.filePath("started");
    const QString done = dir.filePath("done");
    ASSERT_TRUE(writeFile(cd("tools/probe"), "#!/bin/sh\nexec >/dev/null 2>&1\necho \"$PWD\" > '" +
                                                 QFile::encodeName(started) + "'\n/bin/sleep 2\n: > '" +
                                                 QFile::encodeName(done) + "'\n"));
    QFile::setPermissions(cd("tools/probe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(start("e:\\TOOLS\\PROBE"));
    EXPECT_FALSE(QFile::exists(done));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(started) && QFile(started).size() > 0; }));
    QFile f(started);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll().trimmed(), QFile::encodeName(cd("tools")));
}

TEST_F(ProgramStart, WhatFollowsAProgramInQuotesIsOneArgument)
{
    recorder(cd("tools/show"), "show");
    ASSERT_TRUE(start("\"e:\\tools\\show\" hello  world"));
    EXPECT_EQ(ran("show"), (QStringList{cd("tools"), "hello  world"}));
}

TEST_F(ProgramStart, TheWholeLineIsTheProgramNeverAShorterPart)
{
    // "E:\Disc" exists and would run with "One\catalog.exe" as its argument.
    recorder(cd("Disc"), "disc");
    recorder(bin() + "/wine", "wine");
    ASSERT_TRUE(writeFile(cd("Disc.exe"), "MZ"));
    EXPECT_FALSE(start("e:\\Disc One\\catalog.exe"));
    EXPECT_FALSE(start("e:\\Disc One"));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record("disc")));
    EXPECT_FALSE(QFile::exists(record("wine")));
    // With the file there, the same line runs it, blank and all.
    ASSERT_TRUE(writeFile(cd("Disc One/catalog.exe"), "MZ"));
    ASSERT_TRUE(start("e:\\Disc One\\catalog.exe"));
    EXPECT_EQ(ran("wine"), (QStringList{cd("Disc One"), cd("Disc One/catalog.exe")}));
}

TEST_F(ProgramStart, AFileThatIsNeitherExecutableNorAnExeDoesNotStart)
{
    ASSERT_TRUE(writeFile(cd("readme.txt"), "text"));
    EXPECT_FALSE(start("e:\\readme.txt"));
    QDir().mkpath(cd("setup.exe"));
    recorder(bin() + "/wine", "wine");
    EXPECT_FALSE(start("e:\\setup.exe")); // a directory under the name
}

// ---- which Windows programs the installed wine runs

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

// An MZ header whose new header (at 64) starts with `next`; `next` empty: a DOS program.
QByteArray exe(const QByteArray& next)
{
    QByteArray head = "MZ" + QByteArray(62, '\0');
    if (!next.isEmpty())
        qToLittleEndian<quint32>(64, head.data() + 0x3C);
    return head + next + QByteArray(64, '\0');
}
QByteArray pe(int machine) { return exe(QByteArray("PE\0\0", 4) + le16(machine)); }

TEST_F(ProgramStart, AWindowsProgramRunsOnlyWhereTheInstalledWineRunsItsKind)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } programs[] = {
        {"dos.exe", exe({})},
        {"win16.exe", exe("NE")},
        {"win32.exe", pe(0x014C)},
        {"win64.exe", pe(0x8664)},
        {"arm64.exe", pe(0xAA64)},
        {"text.exe", "not a program at all"},
        {"tiny.com", "\xB4\x4C\xCD\x21"},
    };
    for (const auto& p : programs)
        ASSERT_TRUE(writeFile(cd(p.name), p.bytes));
    // Where Debian keeps each side of wine; the stand-in's prefix is bin/'s parent.
    const QString amd64 = "lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll";
    const QString i386 = "lib/i386-linux-gnu/wine/i386-windows/kernel32.dll";
    const QString amd64Only = "lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll"; // what wine64 alone brings
    const struct {
        const char* what;
        QStringList files;
        const char* runs; // the programs that start, by their first letters
    } layouts[] = {
        {"64-bit wine alone", {amd64, amd64Only}, "win64"},
        {"32-bit wine alone", {i386}, "dos win16 win32 tiny"},
        {"both", {amd64, i386}, "dos win16 win32 win64 tiny"},
        {"a layout we do not know", {}, "dos win16 win32 win64 tiny"},
    };
    recorder(bin() + "/wine", "wine");
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        QDir(dir.filePath("lib")).removeRecursively();
        for (const QString& f : layout.files)
            ASSERT_TRUE(writeFile(dir.filePath(f), "PE"));
        const QStringList runs = QString(layout.runs).split(' ');
        for (const auto& p : programs) {
            SCOPED_TRACE(p.name);
            const bool expected = runs.contains(QFileInfo(p.name).completeBaseName());
            EXPECT_EQ(start(QStringLiteral("e:\\") + p.name), expected);
            if (expected) {
                EXPECT_EQ(ran("wine").value(1), cd(p.name));
                QFile::remove(record("wine"));
            }
        }
    }
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record("wine")));
}

// ---- the editor

// A stand-in for xdg-open that writes its arguments and the start-up variables it was given,
// then exits with `status` after `delayMs`, writing "<name>.done" as it ends.
void standInOpener(const QString& path, const QString& out, int status, int delayMs = 0)
{
    const QByteArray o = QFile::encodeName(out);
    const QByteArray script = "#!/bin/sh\n{ echo \"$1\"; echo \"id=${DESKTOP_STARTUP_ID-unset}\"; "
                              "echo \"token=${XDG_ACTIVATION_TOKEN-unset}\"; } > '" +
                              o + ".part' && /bin/mv '" + o + ".part' '" + o + "'\n/bin/sleep " +
                              QByteArray::number(delayMs / 1000.0) + "\n: > '" + o + ".done'\nexit " +
                              QByteArray::number(status) + "\n";
    ASSERT_TRUE(writeFile(path, script));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ProgramStart, TheEditorGetsAReadOnlyUtf8CopyOfTheText)
{
    recorder(bin() + "/xdg-open", "editor");
    const QByteArray ansi = "Caf\xE9 \x93quoted\x94 \x80 5 \x85\r\nline two\r\n";
    const QByteArray utf8 =
        "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5 \xE2\x80\xA6\r\nline two\r\n";
    ASSERT_TRUE(writeFile(cd("HELP.TXT"), ansi));
    ASSERT_TRUE(start("notepad e:\\help.txt", 1));
    const QStringList got = ran("editor");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], QDir::currentPath()); // the editor starts in ours
    const QString copy = got[1];
    EXPECT_TRUE(copy.startsWith(QDir::tempPath() + "/tarvolin-text-")) << copy.toStdString();
    EXPECT_EQ(QFileInfo(copy).fileName(), "HELP.TXT");
    EXPECT_EQ(contents(copy), utf8);
    EXPECT_EQ(contents(cd("HELP.TXT")), ansi);
    // (The user's own bits say what this user may do, which for root is anything.)
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(copy).permissions() & anyWrite);
    EXPECT_FALSE(QFileInfo(QFileInfo(copy).absolutePath()).permissions() & anyWrite);
    // Beside the copy only the run's record, which says whose the directory is.
    EXPECT_EQ(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".run", "HELP.TXT"}));

    // Asked again, the editor finds the file it may have open; a changed text replaces it.
    QFile::remove(record("editor"));
    const QDateTime written = QFileInfo(copy).lastModified();
    QTest::qWait(20);
    ASSERT_TRUE(start("notepad e:\\help.txt", 1));
    EXPECT_EQ(ran("editor").value(1), copy);
    EXPECT_EQ(QFileInfo(copy).lastModified(), written);
    QFile::remove(record("editor"));
    ASSERT_TRUE(writeFile(cd("HELP.TXT"), "\x93new\x94\r\n"));
    ASSERT_TRUE(start("notepad e:\\help.txt", 1));
    EXPECT_EQ(ran("editor").value(1), copy);
    EXPECT_EQ(contents(copy), "\xE2\x80\x9Cnew\xE2\x80\x9D\r\n");
}

TEST_F(ProgramStart, AnEditorThatExitsWithAFailureReportsItLaterAndNothingWaits)
{
    ASSERT_TRUE(writeFile(cd("help.txt"), "help\r\n"));
    const struct {
        const char* what;
        int status;
        bool contextGone;
        bool failure;
    } cases[] = {
        {"opened", 0, false, false},
        {"no application", 3, false, true},
        {"the application failed", 4, false, true},
        {"the window went first", 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = record(c.what);
        standInOpener(bin() + "/xdg-open", out, c.status, 300);
        auto context = std::make_unique<QObject>();
        int failures = 0;
        ASSERT_TRUE(
            platform::programs().start("notepad e:\\help.txt", 1, context.get(), [&] { ++failures; }));
        // Back at once, while the editor still runs.
        EXPECT_FALSE(QFile::exists(out + ".done"));
        EXPECT_EQ(failures, 0);
        if (c.contextGone)
            context.reset();
        ASSERT_TRUE(waitFor([&] { return QFile::exists(out + ".done"); }));
        QTest::qWait(200); // the exit status arrives through the event loop
        EXPECT_EQ(failures, c.failure ? 1 : 0);
    }
}

TEST_F(ProgramStart, TheEditorNeverGetsTheStartUpNotificationWeWereStartedWith)
{
    ASSERT_TRUE(writeFile(cd("help.txt"), "help\r\n"));
    standInOpener(bin() + "/xdg-open", record("editor"), 0);
    const QByteArray savedId = qgetenv("DESKTOP_STARTUP_ID");
    const QByteArray savedToken = qgetenv("XDG_ACTIVATION_TOKEN");
    qputenv("DESKTOP_STARTUP_ID", "launcher-1_TIME42");
    qputenv("XDG_ACTIVATION_TOKEN", "used-up");
    const bool started = start("notepad e:\\help.txt", 1);
    for (const auto& [name, saved] :
         {std::pair{"DESKTOP_STARTUP_ID", savedId}, std::pair{"XDG_ACTIVATION_TOKEN", savedToken}})
        saved.isNull() ? qunsetenv(name) : qputenv(name, saved);
    ASSERT_TRUE(started);
    // Offscreen there is no display to ask for a new one.
    const QStringList got = ran("editor");
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[1], "id=unset");
    EXPECT_EQ(got[2], "token=unset");
}

} // namespace
