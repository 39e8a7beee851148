// The destination check, and the copy that both copy dialogs run through it.
#include "common/destination.h"
#include "dialogs/copy_dialog.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/file_copy.h"
#include "support/cd_image.h"
#include "support/doubles.h"
#include "support/fixtures.h"

#include "support/time_limit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Installation;
using testing_support::writeFile;
namespace fs = files;

using testing_support::TimeLimit;

using testing_support::readBack;

// Every entry, hidden ones included: a copy must leave no temporary file behind.
QStringList everyEntry(const QString& hostDir)
{
    return QDir(hostDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// C: and D: from the installation, E: mapped to a directory that is not there, R: to a
// directory in which nothing can be made, whoever runs the test.
struct Drives : ::testing::Test {
    Installation disk;
    Drives()
    {
        fs::DriveMap map = fs::driveMap();
        map.set(u'E', files::HostPath(disk.cd("../no-such-drive")));
        map.set(u'R', files::HostPath(QStringLiteral("/proc/self")));
        fs::setDriveMap(map);
    }
};

struct Case {
    const char* typed;
    std::optional<QString> result; // nullopt: rejected
};

TEST_F(Drives, CheckDestinationAcceptsAndNormalisesOrRejects)
{
    using std::nullopt;
    const Case cases[] = {
        // Spaces at the ends go; the last component is never checked.
        {"  c:\\tools\\hex  ", "c:\\tools\\hex"},
        {"C:TOOLS", "C:\\TOOLS"},
        {"c:games\\hex", "c:\\games\\hex"},
        {"C:\\", "C:\\"},
        {"C:", "C:"},
        {"C:\\TOOLS", "C:\\TOOLS"},
        {"C:\\TOOLS\\LONGNAMEX", "C:\\TOOLS\\LONGNAMEX"},
        {"C:\\README.TXT\\HEX", "C:\\README.TXT\\HEX"},
        {"C:\\tools\\hex", "C:\\tools\\hex"},
        {"D:\\A\\B\\C", "D:\\A\\B\\C"},
        {"C:\\ABCDEFGH\\X", "C:\\ABCDEFGH\\X"},
        {"C:\\ABCDEFGH.TXT\\X", "C:\\ABCDEFGH.TXT\\X"},
        {"C:\\.ABC\\X", "C:\\.ABC\\X"},
        {"C:\\ABC.\\X", "C:\\ABC.\\X"},
        {"C:\\!#$%&'()\\-@^_`{}~\\X", "C:\\!#$%&'()\\-@^_`{}~\\X"},
        // The seven Windows-1252 letters, in either case where they have one.
        {"C:\\M\u00DCLL\\HEX", "C:\\M\u00DCLL\\HEX"},
        {"c:\\gr\u00FC\u00DFe\\hex", "c:\\gr\u00FC\u00DFe\\hex"},
        {"C:\\\u00E4\u00F6\u00C4\u00D6.\u00DF\\X", "C:\\\u00E4\u00F6\u00C4\u00D6.\u00DF\\X"},
        {"C:\\CAF\u00C9\\X", nullopt},
        // Wildcards and blanks anywhere.
        {"C:\\TO OLS\\HEX", nullopt},
        {"C:\\TOOLS\\MY HEX", nullopt},
        {"C:\\TOOLS\\*", nullopt},
        {"C:\\TOOLS?\\HEX", nullopt},
        {"C:\\HE?", nullopt},
        // The 8.3 rules and the name characters.
        {"C:\\LONGNAMEX\\HEX", nullopt},
        {"C:\\ABCDEFGHI.TX\\HEX", nullopt},
        {"C:\\README.TEXT\\HEX", nullopt},
        {"C:\\A.B.C\\HEX", nullopt},
        {"C:\\TO+OLS\\HEX", nullopt},
        {"C:\\A,B\\HEX", nullopt},
        {"C:\\TOOLS\\\\HEX", nullopt},
        {"C:\\\\", nullopt},
        // No drive, no colon in second place.
        {"", nullopt},
        {"   ", nullopt},
        {"C", nullopt},
        {"\\TOOLS\\HEX", nullopt},
        {"TOOLS", nullopt},
        {"CC:\\TOOLS", nullopt},
        {"1:\\TOOLS", nullopt},
        // Drives that are not there: unmapped, or mapped to nothing.
        {"Q:\\TOOLS", nullopt},
        {"q:", nullopt},
        {"E:\\TOOLS", nullopt},
        // Names no DOS directory query takes.
        {"C:\\TOOLS\\A:B", nullopt},
        {"C:\\TOOLS\\A|B", nullopt},
        {"C:\\TOOLS\\A\tB", nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::CheckDestination(QString::fromUtf8(c.typed)), c.result) << c.typed;
    }
}

TEST_F(Drives, ThePathsDriveBecomesTheCurrentDriveOnceItsFormHasPassed)
{
    ASSERT_TRUE(fs::setCurrentDrive(u'C'));
    EXPECT_TRUE(common::CheckDestination("d:\\tools\\hex"));
    EXPECT_EQ(fs::currentDrive(), u'D');
    // Rejected before the drive is changed: a blank.
    EXPECT_FALSE(common::CheckDestination("c:\\my tools"));
    EXPECT_EQ(fs::currentDrive(), u'D');
    // Rejected after it: a bad name.
    EXPECT_FALSE(common::CheckDestination("c:\\longnamex\\hex"));
    EXPECT_EQ(fs::currentDrive(), u'C');
    EXPECT_FALSE(common::CheckDestination("Q:\\TOOLS"));
    EXPECT_EQ(fs::currentDrive(), u'C');
}

TEST(ValidNameChars, HoldsTheSixtyCharacters)
{
    EXPECT_EQ(common::ValidNameChars.size(), 60);
    for (const QChar c : QStringLiteral("\u00FC\u00E4\u00F6\u00C4\u00D6\u00DC\u00DF!~.09AZ"))
        EXPECT_TRUE(common::ValidNameChars.contains(c)) << QString(c).toStdString();
    for (const QChar c : QStringLiteral("az :\\+,;=[]\"\u00E9"))
        EXPECT_FALSE(common::ValidNameChars.contains(c)) << QString(c).toStdString();
}

// The copy through a bare path box, with the doubles at the seams.
struct Copy : Drives {
    testing_doubles::Doubles doubles;
    QLineEdit box;
    std::vector<common::CopyFile> files;
    int closed = 0;
    int asked = 0;

    void give(const QString& cdName, const QByteArray& content)
    {
        disk.writeCdFile(cdName, content);
        files.push_back(
            {QStringLiteral("D:\\") + QString(cdName).replace(u'/', u'\\'), QFileInfo(cdName).fileName()});
    }
    void run(const QString& typed)
    {
        box.setText(typed);
        CopyDialog dialog;
        dialog.pathBox = &box;
        dialog.defaultDestination = QStringLiteral("C:\\VELMARO\\DEFAULT");
        dialog.files = [this] {
            ++asked;
            return common::eachOf(files);
        };
        dialog.closeAfterCopy = [this] { ++closed; };
        CopyToDestination(dialog);
    }
    QStringList prompts() const
    {
        QStringList out;
        for (const auto& b : doubles.boxes.shown) {
            EXPECT_EQ(b.type, 0);
            EXPECT_EQ(b.title, "Tarvolin CD '96");
            out << b.prompt;
        }
        return out;
    }
    QString c(const QString& relative) const { return disk.install("../" + relative); }
};

TEST_F(Copy, IntoANewDirectoryInOrderWithTheHourglass)
{
    give("hexedit/hex.cfg", "cfg");
    give("hexedit/hex.exe", QByteArray(300000, 'x'));
    run("  c:\\velmaro\\hexedit ");
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: c:\\velmaro\\hexedit"});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(everyEntry(c("VELMARO/hexedit")), (QStringList{"hex.cfg", "hex.exe"}));
    EXPECT_EQ(readBack(c("VELMARO/hexedit/hex.cfg")), "cfg");
    EXPECT_EQ(readBack(c("VELMARO/hexedit/hex.exe")), QByteArray(300000, 'x'));
    EXPECT_EQ(doubles.pointers.log, (QStringList{"screen:hourglass", "screen:default"}));
}

TEST_F(Copy, IntoAnExistingDirectoryReplacingFilesOfTheSameNameInAnyCase)
{
    writeFile(c("TOOLS/HEX.CFG"), "old configuration, longer than the new one");
    writeFile(c("TOOLS/keep.txt"), "untouched");
    ::chmod(QFile::encodeName(c("TOOLS/HEX.CFG")).constData(), 0640);
    give("hexedit/hex.cfg", "new");
    give("hexedit/readme.txt", "read me");
    run("c:\\tools");
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: c:\\tools"});
    EXPECT_EQ(everyEntry(c("TOOLS")), (QStringList{"HEX.CFG", "keep.txt", "readme.txt"}));
    EXPECT_EQ(readBack(c("TOOLS/HEX.CFG")), "new");
    EXPECT_EQ(readBack(c("TOOLS/keep.txt")), "untouched");
    EXPECT_EQ(QFileInfo(c("TOOLS/HEX.CFG")).permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // Twice over is the same again.
    doubles.boxes.shown.clear();
    run("c:\\tools");
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: c:\\tools"});
    EXPECT_EQ(everyEntry(c("TOOLS")), (QStringList{"HEX.CFG", "keep.txt", "readme.txt"}));
}

TEST_F(Copy, InvalidPathPutsTheDefaultBackAndTouchesNothing)
{
    give("hexedit/hex.cfg", "cfg");
    const QStringList before = everyEntry(c(""));
    run("C:\\TO+OLS\\HEX");
    EXPECT_EQ(prompts(), QStringList{"Invalid path !"});
    EXPECT_EQ(box.text(), "C:\\VELMARO\\DEFAULT");
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(everyEntry(c("")), before);
    EXPECT_TRUE(doubles.pointers.log.isEmpty());
}

TEST_F(Copy, AMissingParentIsReportedAndNothingClaimsSuccess)
{
    give("hexedit/hex.cfg", "cfg");
    run("C:\\NOPE\\HEX");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts()[0], directoryFailureMessage("C:\\NOPE\\HEX"));
    EXPECT_TRUE(
        prompts()[0].startsWith("The directory C:\\NOPE\\HEX does not exist and could not be created."));
    EXPECT_EQ(box.text(), "C:\\NOPE\\HEX"); // left to be mended, not reset
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFileInfo::exists(c("NOPE")));
}

// Something that is no directory where the directory should be is said to be a file, and left
// as it was.
TEST_F(Copy, AFileWhereTheDirectoryShouldBeIsReportedAsAFile)
{
    give("hexedit/hex.cfg", "cfg");
    writeFile(c("PLAIN"), "a plain file");
    ASSERT_EQ(::mkfifo(QFile::encodeName(c("PIPE")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("PLAIN", QFile::encodeName(c("LINKED")).constData()), 0);
    for (const char* typed : {"C:\\PLAIN", "c:\\plain", "C:PLAIN.", "C:\\PIPE", "C:\\LINKED"}) {
        SCOPED_TRACE(typed);
        doubles.boxes.shown.clear();
        run(typed);
        const QString path = *common::CheckDestination(typed);
        EXPECT_EQ(prompts(), QStringList{fileInTheWayMessage(path)});
        EXPECT_TRUE(prompts().value(0).startsWith(path + " is a file, not a directory.\r\n"));
        EXPECT_EQ(box.text(), typed);
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(asked, 0);
    }
    EXPECT_EQ(readBack(c("PLAIN")), "a plain file");
    EXPECT_TRUE(QFileInfo(c("LINKED")).isSymLink());
}

TEST_F(Copy, ADestinationThatTakesNoFilesNamesEveryFileInOneMessage)
{
    give("hexedit/hex.cfg", "cfg");
    give("hexedit/hex.exe", "exe");
    run("R:\\");
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to R:\\:\r\nhex.cfg\r\nhex.exe"});
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(doubles.pointers.screenPointer, platform::Pointer::Default);
    // And where the directory cannot be made there, that is what is said.
    doubles.boxes.shown.clear();
    run("R:\\NEWDIR");
    EXPECT_EQ(prompts(), QStringList{directoryFailureMessage("R:\\NEWDIR")});
}

TEST_F(Copy, AReadOnlyDirectoryOrFileIsReportedAndTheOldFileKept)
{
    if (::geteuid() == 0)
        GTEST_SKIP()
            << "permissions do not bind the superuser; the R: case covers a directory that takes nothing";
    writeFile(c("LOCKED/hex.cfg"), "old");
    give("hexedit/hex.cfg", "new");
    give("hexedit/hex.exe", "exe");
    ::chmod(QFile::encodeName(c("LOCKED")).constData(), 0555);
    run("C:\\LOCKED");
    ::chmod(QFile::encodeName(c("LOCKED")).constData(), 0755);
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\LOCKED:\r\nhex.cfg\r\nhex.exe"});
    EXPECT_EQ(everyEntry(c("LOCKED")), QStringList{"hex.cfg"});
    EXPECT_EQ(readBack(c("LOCKED/hex.cfg")), "old");

    ::chmod(QFile::encodeName(c("LOCKED/hex.cfg")).constData(), 0444);
    doubles.boxes.shown.clear();
    run("C:\\LOCKED");
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\LOCKED:\r\nhex.cfg"});
    EXPECT_EQ(readBack(c("LOCKED/hex.cfg")), "old");
}

TEST_F(Copy, SourcesThatAreNoFilesAreRefusedAtOnceTheRestCopied)
{
    const TimeLimit limit(20);
    writeFile(c("DEST/pipe"), "old pipe target");
    writeFile(c("DEST/gone.txt"), "old gone");
    writeFile(c("DEST/folder"), "old folder");
    give("kit/first.txt", "1");
    ASSERT_EQ(::mkfifo(QFile::encodeName(disk.cd("kit/pipe")).constData(), 0600), 0);
    files.push_back({"D:\\kit\\pipe", "pipe"});
    files.push_back({"D:\\kit\\gone.txt", "gone.txt"});
    QDir().mkpath(disk.cd("kit/folder"));
    files.push_back({"D:\\kit\\folder", "folder"});
    give("kit/last.txt", "2");
    run("C:\\DEST");
    EXPECT_EQ(prompts(),
              QStringList{"These files could not be copied to C:\\DEST:\r\npipe\r\ngone.txt\r\nfolder"});
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(everyEntry(c("DEST")), (QStringList{"first.txt", "folder", "gone.txt", "last.txt", "pipe"}));
    EXPECT_EQ(readBack(c("DEST/pipe")), "old pipe target");
    EXPECT_EQ(readBack(c("DEST/gone.txt")), "old gone");
    EXPECT_EQ(readBack(c("DEST/folder")), "old folder");
    EXPECT_EQ(readBack(c("DEST/last.txt")), "2");
}

TEST_F(Copy, AFileThatReportsNoSizeIsCopiedToTheEndOfItsData)
{
    files.push_back({"/proc/self/status", "status.txt"});
    run("C:\\PROC");
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\PROC"});
    const QByteArray copied = readBack(c("PROC/status.txt"));
    EXPECT_TRUE(copied.startsWith("Name:")) << copied.left(40).toStdString();
    EXPECT_TRUE(copied.contains("\nPid:"));
}

TEST_F(Copy, NoFilesStillMakesTheDirectoryAndSucceeds)
{
    run("C:\\EMPTY");
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\EMPTY"});
    EXPECT_TRUE(QFileInfo(c("EMPTY")).isDir());
    EXPECT_EQ(closed, 1);
}

TEST_F(Copy, ADriveRootTakesTheFilesAtItsTop)
{
    give("hexedit/hex.cfg", "cfg");
    for (const char* typed : {"C:\\", "C:"}) {
        doubles.boxes.shown.clear();
        QFile::remove(c("hex.cfg"));
        run(typed);
        EXPECT_EQ(prompts(), QStringList{QString("Files copied successfully to: ") + typed});
        EXPECT_EQ(readBack(c("hex.cfg")), "cfg");
    }
}

TEST_F(Copy, ManyFailuresAreListedUpToALimit)
{
    for (int i = 0; i < 25; ++i)
        files.push_back({QStringLiteral("D:\\missing\\f%1.txt").arg(i), QStringLiteral("f%1.txt").arg(i)});
    run("C:\\MANY");
    ASSERT_EQ(prompts().size(), 1);
    const QStringList lines = prompts()[0].split("\r\n");
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[0], "These files could not be copied to C:\\MANY:");
    EXPECT_EQ(lines[1], "f0.txt");
    EXPECT_EQ(lines[20], "f19.txt");
    EXPECT_EQ(lines[21], "... and 5 more");
}

TEST(CopyTarget, ReplacesOnlyWhenCompleteAndNamesAsThePathLayerDoes)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/src.bin", QByteArray(5 * 1024 * 1024 + 7, 'q'));
    writeFile(d + "/out/Read Me.TXT", "old");
    fs::CopyTarget target(fs::HostPath(d + "/out"));
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/src.bin"), "read me.txt  "));
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/src.bin"), "new.bin"));
    EXPECT_FALSE(target.copyIn(fs::DosPath(d + "/src.bin"), "../escape"));
    EXPECT_FALSE(target.copyIn(fs::DosPath(d + "/src.bin"), ".."));
    EXPECT_FALSE(target.copyIn(fs::DosPath(d + "/src.bin"), ""));
    EXPECT_FALSE(target.copyIn(fs::DosPath(d + "/nothing"), "x"));
    EXPECT_EQ(everyEntry(d + "/out"), (QStringList{"Read Me.TXT", "new.bin"}));
    EXPECT_EQ(readBack(d + "/out/Read Me.TXT").size(), 5 * 1024 * 1024 + 7);
    EXPECT_FALSE(QFileInfo::exists(d + "/escape"));

    // A file that appears after the listing was taken is still replaced, with the whole source.
    writeFile(d + "/out/late.bin", "late");
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/src.bin"), "late.bin"));
    EXPECT_EQ(readBack(d + "/out/late.bin").size(), 5 * 1024 * 1024 + 7);
    EXPECT_EQ(everyEntry(d + "/out"), (QStringList{"Read Me.TXT", "late.bin", "new.bin"}));

    fs::CopyTarget missing(fs::HostPath(d + "/not-there"));
    EXPECT_FALSE(missing.copyIn(fs::DosPath(d + "/src.bin"), "x"));
}

// Names that DOS reads as one: the first source's copy stays, the second is not copied, also
// where the destination held that file before this copy.
TEST(CopyTarget, ASecondSourceForOneDestinationFileIsNotCopied)
{
    struct Case {
        const char* first;
        const char* second;
        const char* before; // a file of that name in the destination already, or null
        const char* entry; // the one file there afterwards
    };
    const Case cases[] = {
        {"Notes.txt", "NOTES.TXT", nullptr, "Notes.txt"},
        {"tool", "tool.", nullptr, "tool"},
        {"tool", "TOOL  ", nullptr, "tool"},
        {"read.me", "READ.ME. .", "Read.Me", "Read.Me"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + std::string(" / ") + c.second);
        QTemporaryDir dir;
        const QString d = dir.path();
        writeFile(d + "/one", "the first source");
        writeFile(d + "/two", "the second source");
        ASSERT_TRUE(QDir().mkpath(d + "/out"));
        if (c.before)
            writeFile(d + "/out/" + c.before, "there before");
        fs::CopyTarget target(fs::HostPath(d + "/out"));
        EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/one"), c.first));
        EXPECT_FALSE(target.copyIn(fs::DosPath(d + "/two"), c.second));
        EXPECT_EQ(everyEntry(d + "/out"), QStringList{c.entry});
        EXPECT_EQ(readBack(d + "/out/" + c.entry), "the first source");
        // A name of its own is still copied after the refusal.
        EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/two"), "other"));
        EXPECT_EQ(readBack(d + "/out/other"), "the second source");
    }
    // Entries that differ in case are two files on this disk: each source replaces its own.
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/one", "1");
    writeFile(d + "/two", "2");
    writeFile(d + "/out/a.txt", "old a");
    writeFile(d + "/out/A.TXT", "old A");
    fs::CopyTarget target(fs::HostPath(d + "/out"));
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/one"), "a.txt"));
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/two"), "A.TXT"));
    EXPECT_EQ(readBack(d + "/out/a.txt"), "1");
    EXPECT_EQ(readBack(d + "/out/A.TXT"), "2");
}

// A file inside an image is copied from its extent in the image file, byte for byte, onto the
// image's own file system and onto another one (where the kernel cannot copy across and the
// copy goes by the other ways); the image's own reads are not disturbed by it.
TEST(CopyTarget, AFileInsideAnImageIsCopiedFromItsExtentOntoAnyFileSystem)
{
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString d = dir.path();
    QByteArray big(300 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    writeFile(d + "/tree/KIT/BIG.BIN", big);
    writeFile(d + "/tree/KIT/EMPTY.TXT", "");
    writeFile(d + "/tree/KIT/SMALL.TXT", "small");
    QString log;
    ASSERT_TRUE(
        testing_support::makeImage(d + "/tree", d + "/cd.iso", testing_support::ImageKind::RockRidge, &log))
        << log.toStdString();
    const fs::DriveMap saved = fs::driveMap();
    fs::DriveMap map = saved;
    ASSERT_TRUE(map.setImage(u'I', fs::HostPath(d + "/cd.iso")));
    fs::setDriveMap(map);

    QStringList targets{d + "/out"};
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tarvolin-copy-XXXXXX"));
    if (elsewhere.isValid())
        targets << elsewhere.path();
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QDir().mkpath(target));
        fs::CopyTarget copy{fs::HostPath(target)};
        for (const char* name : {"BIG.BIN", "EMPTY.TXT", "SMALL.TXT"})
            EXPECT_TRUE(copy.copyIn(fs::DosPath(QStringLiteral("I:\\KIT\\") + name), name)) << name;
        EXPECT_EQ(readBack(target + "/BIG.BIN"), big);
        EXPECT_EQ(readBack(target + "/EMPTY.TXT"), "");
        EXPECT_EQ(readBack(target + "/SMALL.TXT"), "small");
        const auto reread = fs::openForReading(fs::DosPath("I:\\KIT\\SMALL.TXT"));
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->readAll(), "small");
    }
    fs::setDriveMap(saved);
}

// A pid that no process has: a child that has ended and been reaped.
pid_t deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A copy that replaces a file and is killed on the way (here by the file-size limit, whose
// signal ends a process) or fails (the same limit with the signal ignored, as a full disk
// fails a write): the old file stays whole, and no hidden part of the new one is left for
// good. A large file is written unnamed and leaves nothing at all; what a small one leaves
// goes with the next copy into that directory.
TEST(CopyTarget, AReplacementKilledOrFailedOnTheWayLeavesTheOldFileAndNoHiddenPart)
{
    struct Case {
        const char* what;
        qint64 size;
        bool killed;
    };
    const Case cases[] = {
        {"a large file killed", 4 * 1024 * 1024, true},
        {"a small file killed", 512 * 1024, true},
        {"a large file failing", 4 * 1024 * 1024, false},
        {"a small file failing", 512 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString d = dir.path();
        writeFile(d + "/src.bin", QByteArray(c.size, 'n'));
        writeFile(d + "/out/big.bin", "the old file");
        const auto copyUnderALimit = [&] {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            fs::CopyTarget target(fs::HostPath(d + "/out"));
            return target.copyIn(fs::DosPath(d + "/src.bin"), "BIG.BIN");
        };
        if (c.killed) {
            EXPECT_EXIT(
                {
                    ::signal(SIGXFSZ, SIG_DFL);
                    copyUnderALimit();
                    std::_Exit(0);
                },
                testing::KilledBySignal(SIGXFSZ), "");
        } else {
            EXPECT_EXIT(
                {
                    ::signal(SIGXFSZ, SIG_IGN);
                    std::_Exit(copyUnderALimit() ? 1 : 3);
                },
                testing::ExitedWithCode(3), "");
        }
        EXPECT_EQ(readBack(d + "/out/big.bin"), "the old file");
        const QStringList left = everyEntry(d + "/out");
        if (c.killed && c.size < 1024 * 1024) {
            // The named way: its hidden file is there until the next copy.
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            EXPECT_TRUE(left[0].startsWith(".tarvolin-")) << left[0].toStdString();
        } else {
            EXPECT_EQ(left, QStringList{"big.bin"});
        }
        fs::CopyTarget next(fs::HostPath(d + "/out"));
        EXPECT_EQ(everyEntry(d + "/out"), QStringList{"big.bin"});
        EXPECT_TRUE(next.copyIn(fs::DosPath(d + "/src.bin"), "BIG.BIN"));
        EXPECT_EQ(readBack(d + "/out/big.bin"), QByteArray(c.size, 'n'));
        EXPECT_EQ(everyEntry(d + "/out"), QStringList{"big.bin"});
    }
}

// Only what a copy that no longer runs left is removed: never the file of a process that still
// runs, nor a name that merely looks like one.
TEST(CopyTarget, TheNextCopyRemovesOnlyTheLeftoversOfCopiesThatNoLongerRun)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString dead = QStringLiteral(".tarvolin-%1-7.tmp").arg(deadPid());
    const QStringList kept{
        QStringLiteral(".tarvolin-1-2.tmp"), // init runs for as long as the machine does
        QStringLiteral(".tarvolin-%1-1.tmp").arg(::getpid()),
        QStringLiteral(".tarvolin-%1.tmp").arg(deadPid()),
        QStringLiteral(".tarvolin-+%1-1.tmp").arg(deadPid()),
        QStringLiteral(".tarvolin-%1-1.tmp.keep").arg(deadPid()),
        QStringLiteral("tarvolin-%1-1.tmp").arg(deadPid()),
    };
    writeFile(d + "/out/" + dead, "left by a killed copy");
    for (const QString& name : kept)
        writeFile(d + "/out/" + name, "keep");
    writeFile(d + "/src", "x");
    fs::CopyTarget target(fs::HostPath(d + "/out"));
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/src"), "x.txt"));
    QStringList expected = kept;
    expected << "x.txt";
    expected.sort();
    EXPECT_EQ(everyEntry(d + "/out"), expected);
}

TEST(DirectoryListing, PlainFilesAndSubdirectoriesWithoutCase)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/b.txt", "x");
    writeFile(d + "/A.TXT", "x");
    writeFile(d + "/.hidden", "x");
    writeFile(d + "/Sub/x", "x");
    QDir().mkpath(d + "/apple");
    QDir().mkpath(d + "/.git");
    ::mkfifo(QFile::encodeName(d + "/pipe").constData(), 0600);
    ::symlink("b.txt", QFile::encodeName(d + "/link.txt").constData());
    ::symlink("nowhere", QFile::encodeName(d + "/broken").constData());
    const auto listing = fs::listDirectory(fs::DosPath(d));
    ASSERT_TRUE(listing);
    QStringList files, directories;
    for (const fs::DirEntry& e : *listing)
        (e.isDir ? directories : files) << e.name;
    EXPECT_EQ(files, (QStringList{"A.TXT", "b.txt", "link.txt"}));
    EXPECT_EQ(directories, (QStringList{"apple", "Sub"}));
    EXPECT_FALSE(fs::listDirectory(fs::DosPath(d + "/none")));
}

} // namespace
