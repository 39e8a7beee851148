// The real program-start service, on small scripts that stand in for the editor, wine and a
// program on the CD; the PATH is ours for each test.
#include "files/dos_path.h"
#include "platform/program_start.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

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
        return platform::programs().shell(commandLine, windowState);
    }
};

TEST_F(ProgramStart, NotepadOpensTheHostPathOfTheDosPathInTheEditor)
{
    recorder(bin() + "/xdg-open", "editor");
    ASSERT_TRUE(writeFile(cd("HELP.TXT"), "help\r\n"));
    ASSERT_TRUE(start("notepad e:\\help.txt", 1));
    EXPECT_EQ(ran("editor"), (QStringList{QDir::currentPath(), cd("HELP.TXT")}));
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
    EXPECT_FALSE(start("e:\\catalog.exe"));  // no wine on the PATH
    recorder(bin() + "/wine", "wine");
    EXPECT_FALSE(start("e:\\vfw11e\\setup.exe"));  // wine, but no program
    EXPECT_FALSE(start("f:\\catalog.exe"));        // a drive with no entry
    EXPECT_FALSE(start(""));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record("wine")));
}

TEST_F(ProgramStart, AProgramRunsOnItsOwnAndNothingWaitsForIt)
{
    // Writes "started" at once and "done" two seconds later.
    const QString started = dir.filePath("started");
    const QString done = dir.filePath("done");
    ASSERT_TRUE(writeFile(cd("tools/probe"),
                          "#!/bin/sh\nexec >/dev/null 2>&1\necho \"$PWD\" > '" + QFile::encodeName(started) + "'\n/bin/sleep 2\n: > '" +
                              QFile::encodeName(done) + "'\n"));
    QFile::setPermissions(cd("tools/probe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(start("e:\\TOOLS\\PROBE"));
    EXPECT_FALSE(QFile::exists(done));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(started) && QFile(started).size() > 0; }));
    QFile f(started);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll().trimmed(), QFile::encodeName(cd("tools")));
}

TEST_F(ProgramStart, WhatFollowsTheProgramIsOneArgument)
{
    recorder(cd("tools/show"), "show");
    ASSERT_TRUE(start("e:\\tools\\show hello  world"));
    EXPECT_EQ(ran("show"), (QStringList{cd("tools"), "hello  world"}));
}

TEST_F(ProgramStart, AFileThatIsNeitherExecutableNorAnExeDoesNotStart)
{
    ASSERT_TRUE(writeFile(cd("readme.txt"), "text"));
    EXPECT_FALSE(start("e:\\readme.txt"));
    QDir().mkpath(cd("setup.exe"));
    recorder(bin() + "/wine", "wine");
    EXPECT_FALSE(start("e:\\setup.exe"));  // a directory under the name
}

} // namespace
