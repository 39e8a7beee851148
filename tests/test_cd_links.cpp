// A CD tree with symbolic links on it, as a mounted CD with Rock Ridge keeps them: links inside
// the CD are followed, a link out of it never is, and copies are never open to more than their
// sources.
#include "dialogs/form6.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/file_copy.h"
#include "support/main_harness.h"
#include "support/modal_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

// googletest finds this printer by argument-dependent lookup, so it sits in the global namespace,
// where QString is declared. A failed comparison then prints the text in quotes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Game;
using testing_support::MainWindow;
using testing_support::whileOpen;
namespace fs = files;

// The target goes into the link unchanged, so a relative one is resolved from the folder that
// holds the link. That folder is made first, because symlink creates no parents. A failed ASSERT
// here returns from this helper only, and the calling test goes on.
void link(const QString& target, const QString& at)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

using testing_support::readBack;

// stat follows links, so this is the mode of the file itself. The mask 07777 drops the file type
// bits, and a file that is missing gives 0, a mode that no case below expects.
mode_t modeOf(const QString& host)
{
    struct stat st {};
    return ::stat(QFile::encodeName(host).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct LinksOnTheCd : ::testing::Test {
    MainWindow w;
    QTemporaryDir outside; // the user's own files, beside the CD
    Form1* f = nullptr;

    // The whole tree is in place before start(), because the window shows the first game's
    // overview as soon as it is up, and the first test reads that text without a click.
    void SetUp() override
    {
        ASSERT_TRUE(testing_support::writeFile(outside.filePath("secret.txt"), "the user's secret"));
        // The owner may read the secret, so a refusal to open it comes from the link and not from
        // its permissions.
        ASSERT_TRUE(
            QFile::setPermissions(outside.filePath("secret.txt"), QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(testing_support::writeFile(outside.filePath("folder/private.txt"), "private"));
        w.disk.writeConfig();
        // Three of these names lead to links made below: overview and cheats to links out of the
        // CD, walkthru to a link that stays inside it.
        w.disk.writeCatalogue({Game{.title = "Linked",
                                    .overview = "linked",
                                    .walkthru = "inside",
                                    .cheats = "outside",
                                    .utilities = "tool"}});
        w.disk.writeCdFile("utility/TOOL/velma.txt", "The tool");
        w.disk.writeCdFile("utility/TOOL/readme.txt", "read me");
        w.disk.writeCdFile("walkthru/real.txt", "the walkthrough");
        link(outside.filePath("secret.txt"), w.disk.cd("utility/TOOL/leak.txt"));
        link(outside.filePath("folder"), w.disk.cd("utility/TOOL/folder"));
        // Resolved from utility/TOOL: two levels up is the CD's root, then down to
        // walkthru/real.txt, so the link never leaves the CD.
        link("../../walkthru/real.txt", w.disk.cd("utility/TOOL/inside.txt"));
        link(outside.filePath("secret.txt"), w.disk.cd("overview/linked.txt"));
        link("real.txt", w.disk.cd("walkthru/inside.txt"));
        link(outside.filePath("secret.txt"), w.disk.cd("cheat/outside.txt"));
        link(outside.filePath("secret.txt"), w.disk.cd("hexread.txt"));
        f = &w.start();
    }
};

TEST_F(LinksOnTheCd, ALinkOutOfTheCdIsNeverReadAndOneInsideIs)
{
    // overview/linked.txt exists as a link, but it leads out, so the game is treated as one
    // without an overview.
    EXPECT_EQ(f->text6(), "\r\nSorry, no overview available.");
    f->ui.Command3D1->click();
    EXPECT_EQ(f->text6(), "\r\nthe walkthrough");
    f->ui.Command3D2->click();
    EXPECT_FALSE(f->text6().contains("secret"));
    // The help text: the file cannot be opened, and no program is given it.
    f->findChild<QAction*>("hexhelp")->trigger();
    EXPECT_TRUE(w.doubles.programs.started.empty());
    // One message comes from the cheat button and one from the help action. The overview and the
    // walkthrough add none.
    ASSERT_EQ(w.prompts().size(), 2);
    EXPECT_EQ(w.prompts()[0], "cannot find cheat\\outside file");
    EXPECT_TRUE(w.prompts()[1].startsWith("Cannot access the file D:\\hexread.txt"))
        << w.prompts()[1].toStdString();

    // The layer itself: what the links lead to is not there, and a listing does not follow them.
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\utility\\tool\\leak.txt")), fs::EntryKind::Missing);
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\utility\\tool\\inside.txt")), fs::EntryKind::File);
    EXPECT_FALSE(fs::listDirectory(fs::DosPath("D:\\utility\\tool\\folder")));
    // The file itself is no link here. The folder above it is, so each part of a path counts and
    // not just the last.
    EXPECT_FALSE(fs::openForReading(fs::DosPath("D:\\utility\\tool\\folder\\private.txt")));
    EXPECT_EQ(fs::handOver(fs::DosPath("D:\\utility\\tool\\leak.txt")), std::nullopt);
    const auto listed = fs::listDirectory(fs::DosPath("D:\\utility\\tool"));
    ASSERT_TRUE(listed);
    QStringList names;
    for (const fs::DirEntry& e : *listed)
        names << e.name + (e.isDir ? "/" : "") + ":" + QString::number(e.size);
    // A slash would mark a directory, so "folder:0" shows that a link out to a folder is listed as
    // a plain entry of size 0. The link inside has its target's size: "the walkthrough" is 15
    // bytes.
    EXPECT_EQ(names, (QStringList{"folder:0", "inside.txt:15", "leak.txt:0", "readme.txt:7", "velma.txt:8"}));
}

TEST_F(LinksOnTheCd, TheUtilityCopierReportsALinkOutAsNotCopied)
{
    const QString target = w.disk.install("TOOL");
    f->ui.Command3D3->click();
    QStringList shown;
    whileOpen<Form6>([this] { return f->utilityCopier(); },
                     [&](Form6& copier) {
                         for (int i = 0; i < copier.ui.File1->count(); ++i)
                             shown << copier.ui.File1->item(i)->text();
                         copier.ui.Copyfiles->click();
                     },
                     [this] { f->ui.Command3D4->click(); });
    EXPECT_EQ(shown, (QStringList{"folder", "inside.txt", "leak.txt", "readme.txt", "velma.txt"}));
    ASSERT_EQ(w.prompts().size(), 1);
    // The copier works from the last entry to the first, so leak.txt is named before folder
    // although the list shows folder on top.
    EXPECT_EQ(w.prompts()[0], "These files could not be copied to C:\\VELMARO\\TOOL:\r\nleak.txt\r\nfolder");
    // Hidden entries are asked for as well, so a leftover of a refused copy would show up here.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"inside.txt", "readme.txt", "velma.txt"}));
    EXPECT_EQ(readBack(target + "/inside.txt"), "the walkthrough");
}

// A CD whose folder appears only after the configuration named it, in a case of its own: its
// links still stay inside it.
TEST(CdRoot, LinksStayInsideACdThatAppearsLater)
{
    QTemporaryDir drive;
    QTemporaryDir outside;
    ASSERT_TRUE(testing_support::writeFile(outside.filePath("secret.txt"), "secret"));
    // The drive map and the CD root belong to the whole process, so the map is kept here and both
    // are put back at the end for the tests that follow.
    const fs::DriveMap saved = fs::driveMap();
    fs::DriveMap map;
    map.set(u'D', fs::HostPath(drive.path()));
    fs::setDriveMap(map);
    // The root is set while drive.path() is still empty, so nothing can be resolved on the disk at
    // this point.
    fs::setCdRoot(fs::DosPath("D:\\disc\\"));
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\disc\\leak.txt")), fs::EntryKind::Missing);

    // The folder is made as DISC while the root was given as disc: the lookup has to match it
    // without regard to case.
    ASSERT_TRUE(testing_support::writeFile(drive.filePath("DISC/real.txt"), "real"));
    link(outside.filePath("secret.txt"), drive.filePath("DISC/leak.txt"));
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\disc\\real.txt")), fs::EntryKind::File);
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\disc\\leak.txt")), fs::EntryKind::Missing);
    EXPECT_FALSE(fs::openForReading(fs::DosPath("D:\\disc\\leak.txt")));
    fs::setCdRoot(fs::DosPath());
    fs::setDriveMap(saved);
}

// The mode a copy gets from its source's: never more, and never executable.
TEST(CopyPermissions, NeverWiderThanTheSourceAndNeverExecutable)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // A fixed mask makes the expected modes independent of the shell that runs the tests. It takes
    // write permission from group and others.
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        mode_t source;
        mode_t copy;
    };
    // Two rules change a mode here. Execute bits are dropped, so 0755 becomes 0644, and the mask
    // 022 applies, so 0666 becomes 0644. The other modes contain neither and stay as they are.
    const Case cases[] = {
        {"private.txt", 0600, 0600},  {"shared.txt", 0644, 0644},
        {"group.txt", 0640, 0640},    {"program.exe", 0755, 0644},
        {"readonly.txt", 0444, 0444}, {"everyone.txt", 0666, 0644}, // the user's mask still holds
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testing_support::writeFile(d + "/src/" + c.name, c.name));
        // chmod sets the exact mode. The mode given when a file is created would pass through the
        // umask, and 0666 could not be reached.
        ASSERT_EQ(::chmod(QFile::encodeName(d + "/src/" + c.name).constData(), c.source), 0);
    }
    ASSERT_TRUE(QDir().mkpath(d + "/out"));
    // One replaced file: its own mode where the source allows it.
    ASSERT_TRUE(testing_support::writeFile(d + "/out/replaced.txt", "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(d + "/out/replaced.txt").constData(), 0664), 0);
    ASSERT_TRUE(testing_support::writeFile(d + "/src/replaced.txt", "new"));
    ASSERT_EQ(::chmod(QFile::encodeName(d + "/src/replaced.txt").constData(), 0640), 0);

    fs::CopyTarget target(fs::HostPath(d + "/out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(target.copyIn(fs::DosPath(d + "/src/" + c.name), c.name));
        EXPECT_EQ(modeOf(d + "/out/" + c.name), c.copy);
        EXPECT_EQ(readBack(d + "/out/" + c.name), c.name);
    }
    ASSERT_TRUE(target.copyIn(fs::DosPath(d + "/src/replaced.txt"), "replaced.txt"));
    // The old file had 0664 and the source has 0640. Only bits in both remain, so the group loses
    // write and others lose read.
    EXPECT_EQ(modeOf(d + "/out/replaced.txt"), 0640u);
    EXPECT_EQ(readBack(d + "/out/replaced.txt"), "new");
    ::umask(mask);
}

} // namespace
