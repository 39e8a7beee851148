// The destination check, and the copy that both copy dialogs run through it.
#include "common/destination.h"
#include "dialogs/copy_dialog.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/file_copy.h"
#include "support/doubles.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include "support/time_limit.h"
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sys/stat.h>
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
    std::optional<QString> result;  // nullopt: rejected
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
        files.push_back({QStringLiteral("D:\\") + QString(cdName).replace(u'/', u'\\'),
                         QFileInfo(cdName).fileName()});
    }
    void run(const QString& typed)
    {
        box.setText(typed);
        CopyDialog dialog;
        dialog.pathBox = &box;
        dialog.defaultDestination = QStringLiteral("C:\\VELMARO\\DEFAULT");
        dialog.files = [this] {
            ++asked;
            return files;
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
    EXPECT_TRUE(prompts()[0].startsWith("The directory C:\\NOPE\\HEX does not exist and could not be created."));
    EXPECT_EQ(box.text(), "C:\\NOPE\\HEX");  // left to be mended, not reset
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFileInfo::exists(c("NOPE")));
    // A file standing where the directory should be is no directory either.
    writeFile(c("PLAIN"), "x");
    doubles.boxes.shown.clear();
    run("C:\\PLAIN");
    EXPECT_EQ(prompts(), QStringList{directoryFailureMessage("C:\\PLAIN")});
    EXPECT_EQ(closed, 0);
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
        GTEST_SKIP() << "permissions do not bind the superuser; the R: case covers a directory that takes nothing";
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
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\DEST:\r\npipe\r\ngone.txt\r\nfolder"});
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
    EXPECT_TRUE(target.copyIn(fs::DosPath(d + "/src.bin"), "NEW.BIN"));  // the one just made, in another case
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
