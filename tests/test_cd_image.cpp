// The CD as an ISO 9660 image file: the same CD files as from a mounted tree, the path layer
// inside the image, and damaged images.
#include "common/contracts.h"
#include "common/destination.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/iso_image.h"
#include "files/private_directory.h"
#include "files/text_file.h"
#include "platform/media.h"
#include "platform/pointer.h"
#include "platform/program_start.h"
#include "support/cd_image.h"
#include "support/main_harness.h"
#include "support/modal_dialog.h"
#include "support/time_limit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>

#include <sys/resource.h>
#include <unistd.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Game;
using testing_support::ImageKind;
using testing_support::MainWindow;
namespace fs = files;

enum class Cd { Tree, Level1, Joliet };

std::string cdName(const ::testing::TestParamInfo<Cd>& info)
{
    switch (info.param) {
    case Cd::Tree: return "MountedTree";
    case Cd::Level1: return "Level1Image";
    case Cd::Joliet: return "JolietImage";
    }
    return "Unknown";
}

// Long enough to span many blocks of the image, with every kind of line end.
QByteArray longWalkthrough()
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "Step " + QByteArray::number(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    return text;
}

// Bytes that change at every position, so a block read twice or skipped shows.
QByteArray scrambled(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A 16-bit mono WAV whose sample chunk lies some blocks into the file, behind a long list chunk.
QByteArray introWav()
{
    const QByteArray list = "LIST" + le32(6000) + QByteArray(6000, 'i');
    QByteArray fmt = "fmt " + le32(16);
    fmt += QByteArray::fromHex("01000100"
                               "22560000"
                               "44ac0000"
                               "02001000");
    const QByteArray data = "data" + le32(8000) + scrambled(8000, 7);
    const QByteArray body = "WAVE" + list + fmt + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}

// Stand-ins for the editor and wine, alone on the PATH while this lives. Each writes to
// <name>.ran its working directory, its first argument, that file's first line, and the
// names beside that file: what the real program would have found.
struct StandIns {
    QTemporaryDir dir;
    QByteArray savedPath = qgetenv("PATH");

    StandIns()
    {
        QDir().mkpath(dir.filePath("bin"));
        recorder("xdg-open", "editor");
        recorder("wine", "wine");
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")));
    }
    ~StandIns() { qputenv("PATH", savedPath); }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    void recorder(const QString& program, const QString& name)
    {
        const QByteArray out = QFile::encodeName(dir.filePath(name + ".ran"));
        const QString path = dir.filePath("bin/" + program);
        ASSERT_TRUE(
            testing_support::writeFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin LC_ALL=C; export PATH LC_ALL\n"
                                             "{ echo \"$PWD\"; echo \"$1\"; head -n 1 \"$1\"; echo; ls "
                                             "\"$(dirname \"$1\")\" | tr '\\n' ' '; echo; } > '" +
                                                 out + ".part' && mv '" + out + ".part' '" + out + "'\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What the stand-in wrote (directory, file, its first line, its neighbours), taken away so
    // the next run writes afresh; empty if it did not run.
    QStringList ran(const QString& name, int ms = 10000)
    {
        const QString file = dir.filePath(name + ".ran");
        if (!waitFor([&] { return QFile::exists(file); }, ms))
            return {};
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.remove();
        while (lines.size() > 4)
            lines.removeLast();
        // One that ran in a private copy keeps it while it runs; let it end first, so that
        // the copies go with this test.
        if (lines.value(0).startsWith(QDir::tempPath() + "/tarvolin-"))
            waitFor([&] { return !testing_support::aProcessWorksIn(lines.value(0)); }, 5000);
        return lines;
    }
};

using testing_support::whileOpen;

// What the file layer hands another program for a CD path, "" when nothing.
enum HandOver { Alone, WithDirectory };
QString handedOver(const QString& path, HandOver how = Alone)
{
    const fs::DosPath dos(path);
    const std::optional<fs::HostPath> host =
        how == Alone ? fs::handOver(dos) : fs::handOverWithDirectory(dos);
    return host ? host->path() : QString();
}

QStringList entries(const QString& hostDir)
{
    return QDir(hostDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name | QDir::IgnoreCase);
}

using testing_support::readBack;

// The entries at or below `dir` that could be changed by their mode: writable files, and
// directories where a name could be made, renamed or removed. Links are not followed.
QStringList changeable(const QString& dir)
{
    constexpr auto write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QStringList writable;
    if (QFileInfo(dir).permissions() & write)
        writable << dir;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink() && (QFileInfo(path).permissions() & write))
            writable << path;
    }
    return writable;
}

// The bits that repeat the owner's for the user running the test.
constexpr QFileDevice::Permissions ownUser =
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// The CD-file behaviour of the main window and the copier, whatever holds the CD.
struct CdFiles : ::testing::TestWithParam<Cd> {
    MainWindow w;
    Form1* f = nullptr;
    QTemporaryDir images;
    std::map<QString, QByteArray> written; // what the CD tree held, by path below its root

    void put(const QString& relative, const QByteArray& bytes)
    {
        w.disk.writeCdFile(relative, bytes);
        written[relative] = bytes;
    }

    void SetUp() override
    {
        if (GetParam() != Cd::Tree && !testing_support::xorrisoMissing().isEmpty())
            GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
        w.disk.writeConfig("d:\\\r\nC:\\VELMARO\\\r\n");
        w.disk.writeCatalogue({
            Game{.title = "Tool Game",
                 .overview = "tool",
                 .walkthru = "GAME1",
                 .cheats = "tc",
                 .utilities = "tool"},
            Game{.title = "Padded Tool",
                 .overview = "gone",
                 .walkthru = "gone",
                 .cheats = "gone",
                 .utilities = "TOOL  "},
            Game{.title = "No Notes", .overview = "x", .utilities = "nothing"},
        });
        w.disk.writeCdFile("OVERVIEW/TOOL.TXT", "A tool\r\nfor levels");
        w.disk.writeCdFile("walkthru/GAME1.txt", longWalkthrough());
        w.disk.writeCdFile("Cheat/TC.txt", "IDKFA");
        w.disk.writeCdFile("utility/TOOL/velma.txt", "Saves editor\r\nfor levels");
        w.disk.writeCdFile("utility/TOOL/saved.exe", "x");
        put("utility/TOOL/readme.txt", scrambled(200000, 1));
        w.disk.writeCdFile("utility/TOOL/SUB/inner.txt", "x");
        put("HELP.TXT", "Some help\r\n");
        put("CATALOG.EXE", "MZ catalog");
        put("vfw11e/SETUP.EXE", "MZ setup");
        put("vfw11e/MSVIDEO.DRV", "driver");
        put("vfw11e/DRIVERS/IR32.DLL", "codec");
        put("INTRO.WAV", introWav());
        for (qsizetype i = 0; i < common::kHexeditFiles.size(); ++i) {
            const QString& name = common::kHexeditFiles[i];
            put("hexedit/" + name, name == "hex.exe" ? scrambled(300000, 2) : "kit " + name.toUtf8());
        }
        if (GetParam() != Cd::Tree) {
            const QString iso = images.filePath("cd.iso");
            QString log;
            ASSERT_TRUE(testing_support::makeImage(
                w.disk.cd(), iso, GetParam() == Cd::Level1 ? ImageKind::Level1 : ImageKind::Joliet, &log))
                << log.toStdString();
            // Nothing may be read from the tree behind the image's back.
            ASSERT_TRUE(QDir(w.disk.cd()).removeRecursively());
            fs::DriveMap map = fs::driveMap();
            ASSERT_TRUE(map.setImage(u'D', files::HostPath(iso)));
            fs::setDriveMap(map);
        }
        f = &w.start();
    }
    // Names as the CD shows them: level 1 holds upper-case names only.
    QString shown(const QString& name) const { return GetParam() == Cd::Level1 ? name.toUpper() : name; }
};

TEST_P(CdFiles, OverviewWalkthroughAndCheatsAreRead)
{
    f->ui.List1->setCurrentRow(1);
    f->ui.List1->setCurrentRow(0); // "Tool Game"
    EXPECT_EQ(f->text6(), "\r\nA tool\r\nfor levels");
    f->ui.Command3D1->click();
    EXPECT_EQ(f->text6(), fs::assembleWindows1252(longWalkthrough()));
    f->ui.Command3D2->click();
    EXPECT_EQ(f->text6(), "\r\nIDKFA");
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(CdFiles, MissingFilesAreMissing)
{
    f->ui.List1->setCurrentRow(1); // "Padded Tool"
    EXPECT_EQ(f->text6(), "\r\nSorry, no overview available.");
    f->ui.Command3D1->click();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "cannot find walkthru\\gone file");
    f->ui.List1->setCurrentRow(2);
    f->ui.Command3D3->click();
    EXPECT_EQ(w.doubles.boxes.shown.back().prompt, "cannot find utility\\nothing\\velma file");
}

TEST_P(CdFiles, UtilityDescriptionAndCopierList)
{
    f->ui.List1->setCurrentRow(1); // "Padded Tool": the catalogue's "TOOL  " finds TOOL
    f->ui.Command3D3->click();
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    EXPECT_TRUE(f->text6().endsWith("Description :\r\n~~~~~~~~\r\nSaves editor\r\nfor levels"));

    QStringList shownFiles;
    QTimer::singleShot(0, [&] {
        Form6* copier = f->utilityCopier();
        ASSERT_TRUE(copier && copier->isVisible());
        for (int i = 0; i < copier->ui.File1->count(); ++i)
            shownFiles << copier->ui.File1->item(i)->text();
        copier->reject();
    });
    f->ui.Command3D4->click();
    EXPECT_EQ(shownFiles, (QStringList{shown("readme.txt"), shown("saved.exe"), shown("velma.txt")}));
}

TEST_P(CdFiles, TheCdDriveIsAvailable)
{
    EXPECT_TRUE(fs::driveAvailable(u'D'));
    EXPECT_TRUE(fs::setCurrentDrive(u'd'));
    EXPECT_EQ(fs::currentDrive(), u'D');
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\utility\\tool")), fs::EntryKind::Directory);
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\utility\\tool\\velma.txt")), fs::EntryKind::File);
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\utility\\tool\\velma.txt\\x")), fs::EntryKind::Missing);
    const auto listed = fs::listDirectory(fs::DosPath("d:\\UTILITY\\TOOL\\"));
    ASSERT_TRUE(listed);
    QStringList names;
    for (const fs::DirEntry& e : *listed)
        names << e.name + (e.isDir ? "/" : "");
    EXPECT_EQ(names,
              (QStringList{shown("readme.txt"), shown("saved.exe"), shown("SUB/"), shown("velma.txt")}));
}

TEST_P(CdFiles, ReadsAtAnOffsetAndMaterialisesReadOnlyCopies)
{
    const QByteArray whole = longWalkthrough();
    auto file = fs::openForReading(fs::DosPath("D:\\WALKTHRU\\game1.TXT"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), whole.size());
    ASSERT_TRUE(file->seek(5000));
    EXPECT_EQ(file->read(3000), whole.mid(5000, 3000)); // across a 2048-byte block
    EXPECT_EQ(file->readAll(), whole.mid(8000));

    const QString copy = handedOver("D:\\utility\\tool\\SAVED.EXE", WithDirectory);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).fileName(), shown("saved.exe"));
    QFile c(copy);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "x");
    // The program finds its neighbours, and subdirectories, beside it.
    const QDir dir = QFileInfo(copy).dir();
    EXPECT_TRUE(QFile::exists(dir.filePath(shown("velma.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(shown("SUB") + "/" + shown("inner.txt"))));
    EXPECT_EQ(handedOver("D:\\utility\\tool\\saved.exe"), copy);
    if (GetParam() != Cd::Tree) {
        EXPECT_NE(copy,
                  fs::hostPath(fs::DosPath("D:\\utility\\tool\\saved.exe")).value_or(fs::HostPath()).path());
        // Nothing of the copy can be changed: no file, and no directory in which one could be
        // made, renamed or removed, up to the drive's own directory of copies.
        const QString drive = copy.section('/', 0, QDir::tempPath().count('/') + 2);
        EXPECT_EQ(QFileInfo(drive).fileName().left(1), "D");
        const auto expectReadOnly = [&] { EXPECT_EQ(changeable(drive), QStringList{}); };
        expectReadOnly();
        // Handing over more writes below read-only directories, and leaves them so.
        const QString sub = handedOver("D:\\utility\\tool\\sub\\inner.txt", WithDirectory);
        EXPECT_EQ(sub, dir.filePath(shown("SUB") + "/" + shown("inner.txt")));
        const QString cheats = handedOver("D:\\cheat\\tc.txt", WithDirectory);
        EXPECT_EQ(readBack(cheats), "IDKFA");
        expectReadOnly();
    }
}

TEST_P(CdFiles, AHelpTextOnTheCdGoesToTheEditorAndAMissingOneIsSaid)
{
    f->findChild<QAction*>("troubleshoting")->trigger();
    f->findChild<QAction*>("hexhelp")->trigger(); // hexread.txt is not on this CD
    ASSERT_EQ(w.doubles.programs.started.size(), 1u);
    EXPECT_EQ(w.doubles.programs.started[0].commandLine, "notepad d:\\help.txt");
    EXPECT_EQ(w.prompts(), QStringList{"Cannot access the file d:\\hexread.txt\r\n"
                                       "You may view the file manually - it is located\r\n"
                                       " on the root of the CD-ROM."});
}

// The real program-start service from here on: the stand-ins show what the editor and wine got.
TEST_P(CdFiles, TheEditorGetsTheHelpTextOrAReadOnlyCopyOfIt)
{
    StandIns bin;
    platform::setPrograms(nullptr);
    f->findChild<QAction*>("troubleshoting")->trigger();
    const QStringList editor = bin.ran("editor");
    ASSERT_EQ(editor.size(), 4) << editor.join('|').toStdString();
    EXPECT_EQ(editor[2], "Some help\r");
    // From a tree or an image alike, the editor gets a UTF-8 copy of the text.
    const QString opened = editor[1];
    EXPECT_TRUE(opened.startsWith(QDir::tempPath() + "/tarvolin-text-")) << opened.toStdString();
    EXPECT_TRUE(opened.endsWith("/HELP.TXT")) << opened.toStdString();
    EXPECT_FALSE(QFileInfo(opened).permissions() &
                 (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // The private directory is the user's alone, and not writable either.
    const QString root = opened.section('/', 0, QDir::tempPath().count('/') + 1);
    EXPECT_EQ(QFileInfo(root).permissions() & ~ownUser, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());

    // Asked again, the editor opens the same copy.
    f->findChild<QAction*>("troubleshoting")->trigger();
    EXPECT_EQ(bin.ran("editor").value(1), opened);

    f->findChild<QAction*>("hexhelp")->trigger();
    EXPECT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_TRUE(bin.ran("editor", 200).isEmpty());
    platform::setPrograms(&w.doubles.programs);
}

TEST_P(CdFiles, CdProgramsRunThroughWineInACopyOfTheirOwnDirectory)
{
    StandIns bin;
    platform::setPrograms(nullptr);
    f->findChild<QAction*>("vfw11e")->trigger(); // the double answers Yes
    const QStringList setup = bin.ran("wine");
    ASSERT_EQ(setup.size(), 4) << setup.join('|').toStdString();
    EXPECT_EQ(setup[0], QFileInfo(setup[1]).absolutePath());
    EXPECT_TRUE(setup[1].endsWith("/" + shown("vfw11e") + "/SETUP.EXE")) << setup[1].toStdString();
    EXPECT_EQ(setup[2], "MZ setup");
    EXPECT_EQ(setup[3], "DRIVERS MSVIDEO.DRV SETUP.EXE ");
    EXPECT_EQ(readBack(setup[0] + "/DRIVERS/IR32.DLL"), "codec");

    f->findChild<QAction*>("view_cat")->trigger();
    const QStringList catalog = bin.ran("wine");
    ASSERT_EQ(catalog.size(), 4) << catalog.join('|').toStdString();
    EXPECT_EQ(catalog[0], QFileInfo(catalog[1]).absolutePath());
    EXPECT_EQ(catalog[2], "MZ catalog");
    // At the CD's root its neighbours are the whole CD.
    for (const QString& name : {shown("vfw11e"), QString("HELP.TXT"), QString("INTRO.WAV"), shown("hexedit")})
        EXPECT_TRUE(catalog[3].contains(name + " ")) << catalog[3].toStdString();
    EXPECT_EQ(readBack(catalog[0] + "/" + shown("hexedit") + "/" + shown("hex.exe")),
              written["hexedit/hex.exe"]);
    if (GetParam() == Cd::Tree) {
        EXPECT_EQ(setup[0], w.disk.cd("vfw11e"));
        EXPECT_EQ(catalog[1], w.disk.cd("CATALOG.EXE"));
    } else {
        EXPECT_TRUE(setup[0].startsWith(QDir::tempPath() + "/tarvolin-cd-")) << setup[0].toStdString();
        // The installer's directory was copied once, and the catalog's copy holds it.
        EXPECT_EQ(catalog[0] + "/" + shown("vfw11e"), setup[0]);
    }
    EXPECT_EQ(w.doubles.boxes.shown.size(), 2u); // the two questions

    // Not on the CD: the messages of a program that cannot start, and wine never runs.
    common::CdRoot = "D:\\nothing\\";
    w.doubles.boxes.shown.clear();
    f->findChild<QAction*>("vfw11e")->trigger();
    f->findChild<QAction*>("view_cat")->trigger();
    const QStringList said = w.prompts();
    ASSERT_EQ(said.size(), 4);
    EXPECT_EQ(said[1], "Cannot start the Video For Windows installer\r\nD:\\nothing\\vfw11e\\setup.exe");
    EXPECT_TRUE(said[3].startsWith("Problems reading catalog.exe file.\r\n")) << said[3].toStdString();
    EXPECT_EQ(said[3].count("\r\n"), 4);
    EXPECT_TRUE(bin.ran("wine", 200).isEmpty());
    platform::setPrograms(&w.doubles.programs);
}

TEST_P(CdFiles, TheIntroSoundIsReadFromTheCd)
{
    EXPECT_EQ(w.doubles.media.commands, QStringList{"play d:\\intro.wav"});
    // The real interpreter: it reads the sound's layout itself, which takes the file.
    platform::setMedia(nullptr);
    EXPECT_TRUE(platform::media().mciExecute("play D:\\intro.wav"));
    EXPECT_FALSE(platform::media().mciExecute("play D:\\overview\\tool.txt"));
    EXPECT_FALSE(platform::media().mciExecute("play D:\\utility\\tool"));
    EXPECT_FALSE(platform::media().mciExecute("play D:\\nothing.wav"));
    QTest::qWait(100);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    platform::setMedia(&w.doubles.media);
}

// Into a directory that already holds some of the kit: a file named in another case is
// replaced under its own name and keeps its permissions, a directory under a kit file's name
// is not replaced and is named, and nothing else appears beside the copies.
TEST_P(CdFiles, TheHexEditorKitArrivesWholeUnderTheCopyRules)
{
    const QString target = w.disk.install("hexedit");
    ASSERT_TRUE(testing_support::writeFile(target + "/HEX.CFG", "old settings, longer than the new"));
    QFile::setPermissions(target + "/HEX.CFG", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(QDir().mkpath(target + "/joiner.exe"));
    auto copyKit = [&] {
        whileOpen<Form5>([this] { return f->hexInstaller(); },
                         [](Form5& kit) {
                             EXPECT_EQ(kit.ui.Text2->text(), "C:\\VELMARO\\hexedit");
                             kit.ui.Command2->click();
                         },
                         [this] { f->ui.Hexeditor->trigger(); });
    };
    copyKit();
    EXPECT_EQ(w.prompts(),
              QStringList{"These files could not be copied to C:\\VELMARO\\hexedit:\r\njoiner.exe"});
    QStringList expected = common::kHexeditFiles;
    expected.replace(expected.indexOf("hex.cfg"), "HEX.CFG");
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(entries(target), expected);
    for (const QString& name : common::kHexeditFiles) {
        SCOPED_TRACE(name.toStdString());
        if (name == "joiner.exe")
            continue;
        const QString copy = target + "/" + (name == "hex.cfg" ? QString("HEX.CFG") : name);
        EXPECT_EQ(readBack(copy), written["hexedit/" + name]);
        // Never the private copy's read-only mode.
        EXPECT_TRUE(QFileInfo(copy).permissions() & QFileDevice::WriteOwner);
    }
    EXPECT_EQ(QFileInfo(target + "/HEX.CFG").permissions() & ~ownUser,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    // With the way clear the whole kit goes, and the dialog closes.
    ASSERT_TRUE(QDir().rmdir(target + "/joiner.exe"));
    w.doubles.boxes.shown.clear();
    copyKit();
    EXPECT_EQ(w.prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\hexedit"});
    EXPECT_EQ(readBack(target + "/joiner.exe"), "kit joiner.exe");
    EXPECT_EQ(entries(target).size(), 9);
}

TEST_P(CdFiles, TheUtilityCopierCopiesTheCdFilesWhole)
{
    // A file already there in another case is replaced under its own name.
    const QString target = w.disk.install("TOOL");
    ASSERT_TRUE(testing_support::writeFile(target + "/README.TXT", "old"));
    f->ui.List1->setCurrentRow(1);
    f->ui.List1->setCurrentRow(0); // "Tool Game"
    f->ui.Command3D3->click();
    whileOpen<Form6>([this] { return f->utilityCopier(); },
                     [](Form6& copier) {
                         EXPECT_EQ(copier.ui.Text1->text(), "C:\\VELMARO\\TOOL");
                         copier.ui.Copyfiles->click();
                         EXPECT_FALSE(copier.isVisible());
                     },
                     [this] { f->ui.Command3D4->click(); });
    EXPECT_EQ(w.prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\TOOL"});
    EXPECT_EQ(entries(target), (QStringList{"README.TXT", shown("saved.exe"), shown("velma.txt")}));
    EXPECT_EQ(readBack(target + "/README.TXT"), written["utility/TOOL/readme.txt"]);
    EXPECT_EQ(readBack(target + "/" + shown("velma.txt")), "Saves editor\r\nfor levels");
    EXPECT_EQ(readBack(target + "/" + shown("saved.exe")), "x");
}

INSTANTIATE_TEST_SUITE_P(Cd, CdFiles, ::testing::Values(Cd::Tree, Cd::Level1, Cd::Joliet), cdName);

// One image made per test from a small tree, with a drive map of its own.
struct Image : ::testing::Test {
    QTemporaryDir dir;
    fs::DriveMap saved = fs::driveMap();

    void SetUp() override
    {
        if (!testing_support::xorrisoMissing().isEmpty())
            GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    }
    void TearDown() override { fs::setDriveMap(saved); }

    QString make(ImageKind kind)
    {
        const QString tree = dir.filePath("tree");
        auto put = [&](const QString& rel, const QByteArray& bytes) {
            EXPECT_TRUE(testing_support::writeFile(tree + "/" + rel, bytes));
        };
        put("README.", "read me");
        put("OVERVIEW/TOOL.TXT", "tool");
        put("OVERVIEW/OTHER.TXT", "other");
        put("Utility/Level Editor Notes.text", "notes");
        put("CHEAT/TC.TXT", QByteArray(5000, 'c'));
        put(QString::fromUtf8("DOCS/Café.txt"), "menu");
        const QString iso = dir.filePath(kind == ImageKind::Level1   ? "level1.iso"
                                         : kind == ImageKind::Joliet ? "joliet.iso"
                                                                     : "rockridge.iso");
        QString log;
        EXPECT_TRUE(testing_support::makeImage(tree, iso, kind, &log)) << log.toStdString();
        return iso;
    }
    // The drive map a drives.conf naming the file makes, and what it said on standard error.
    QString mapFromConf(const QString& file)
    {
        const QString conf = dir.filePath("drives.conf");
        testing_support::writeFile(conf, "D=" + QFile::encodeName(file) + "\n");
        ::testing::internal::CaptureStderr();
        fs::setDriveMap(fs::DriveMap::fromSources({.drivesConf = fs::HostPath(conf)}));
        return QString::fromStdString(::testing::internal::GetCapturedStderr());
    }
    static QStringList names(const QString& path)
    {
        QStringList out;
        if (const auto listed = fs::listDirectory(fs::DosPath(path)))
            for (const fs::DirEntry& e : *listed)
                out << e.name;
        return out;
    }
    static QByteArray readAll(const QString& path)
    {
        auto f = fs::openForReading(fs::DosPath(path));
        return f ? f->readAll() : QByteArray("<missing>");
    }
};

TEST_F(Image, PlainNamesHaveNoVersionAndNoClosingDot)
{
    const QString iso = make(ImageKind::Level1);
    EXPECT_EQ(mapFromConf(iso), "");
    EXPECT_EQ(names("D:\\"), (QStringList{"CHEAT", "DOCS", "OVERVIEW", "README", "UTILITY"}));
    EXPECT_EQ(names("D:\\utility").size(), 1);
    EXPECT_EQ(readAll("D:\\readme"), "read me");
    EXPECT_EQ(readAll("D:\\README."), "read me");
}

TEST_F(Image, JolietNamesAreShown)
{
    const QString iso = make(ImageKind::Joliet);
    EXPECT_EQ(mapFromConf(iso), "");
    EXPECT_EQ(names("D:\\"), (QStringList{"CHEAT", "DOCS", "OVERVIEW", "README.", "Utility"}));
    EXPECT_EQ(names("D:\\utility"), QStringList{"Level Editor Notes.text"});
    EXPECT_EQ(readAll("D:\\UTILITY\\level editor notes.TEXT"), "notes");
    EXPECT_EQ(names("D:\\docs"), QStringList{QString::fromUtf8("Café.txt")});
    EXPECT_EQ(readAll(QString::fromUtf8("D:\\DOCS\\CAFÉ.TXT")), "menu");
    // Trailing dots and blanks of a name are no part of it, on either side.
    EXPECT_EQ(readAll("D:\\readme"), "read me");
    EXPECT_EQ(readAll("D:\\utility  \\Level Editor Notes.text.."), "notes");
}

TEST_F(Image, RockRidgeNamesAreShown)
{
    mapFromConf(make(ImageKind::RockRidge));
    EXPECT_EQ(names("D:\\"), (QStringList{"CHEAT", "DOCS", "OVERVIEW", "README.", "Utility"}));
    EXPECT_EQ(readAll("D:\\utility\\LEVEL EDITOR NOTES.TEXT"), "notes");
}

TEST_F(Image, PathsInsideTheImage)
{
    const QString iso = make(ImageKind::Level1);
    mapFromConf(iso);
    const QString root = QFileInfo(iso).absoluteFilePath();
    EXPECT_EQ(fs::driveMap().root(u'D'), fs::HostPath(root));
    // Names inside the image are found as it holds them, the rest kept as written.
    const auto tool = fs::locate(fs::DosPath("D:\\overview\\tool.txt"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->dosPath().text(), "D:\\OVERVIEW\\TOOL.TXT");
    EXPECT_EQ(fs::locate(fs::DosPath("D:\\overview\\..\\cheat\\new\\a.txt"))->dosPath().text(),
              "D:\\CHEAT\\new\\a.txt");
    EXPECT_EQ(fs::locate(tool->dosPath())->names(), tool->names());
    // What the path names reads back through the file layer, and has no place on the host.
    EXPECT_EQ(readAll(tool->dosPath().text()), "tool");
    EXPECT_EQ(tool->hostPath(), std::nullopt);
    EXPECT_EQ(fs::hostPath(fs::DosPath("D:\\overview\\tool.txt")), std::nullopt);
    EXPECT_EQ(fs::readAssembledText(fs::DosPath("D:\\OVERVIEW\\Tool.txt")).text, "\r\ntool");
    EXPECT_EQ(fs::readAssembledText(fs::DosPath("D:\\OVERVIEW")).status, fs::TextRead::Missing);
    EXPECT_EQ(fs::readFile(fs::DosPath("D:\\CHEAT\\TC.TXT"), 4999).has_value(), false);
    fs::ReadFailure why;
    EXPECT_FALSE(fs::readFile(fs::DosPath("D:\\CHEAT\\TC.TXT"), 4999, &why));
    EXPECT_EQ(why, fs::ReadFailure::TooLarge);
    EXPECT_EQ(fs::readFile(fs::DosPath("D:\\CHEAT\\TC.TXT"), 5000)->size(), 5000);
}

TEST_F(Image, ADirectoryIsMaterialisedWhole)
{
    mapFromConf(make(ImageKind::Joliet));
    const QString copy = handedOver("D:\\overview");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QDir(copy).entryList(QDir::Files, QDir::Name), (QStringList{"OTHER.TXT", "TOOL.TXT"}));
    EXPECT_EQ(handedOver("D:\\nothing.txt"), "");
}

TEST_F(Image, FilesThatAreNoImageLeaveTheDriveUnavailable)
{
    const QString iso = make(ImageKind::Level1);
    QFile in(iso);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.iso", {}},
        {"text.iso", "D=/media/cdrom\n"},
        {"zeros.iso", QByteArray(good.size(), '\0')},
        {"half.iso", good.left(good.size() / 2)},
        {"descriptors-only.iso", good.left(17 * 2048)},
        {"no-id.iso", QByteArray(good).replace(16 * 2048 + 1, 5, "XXXXX")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        ASSERT_TRUE(testing_support::writeFile(file, c.bytes));
        const QString said = mapFromConf(file);
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QFileInfo(file).absoluteFilePath())) << said.toStdString();
        EXPECT_FALSE(fs::driveAvailable(u'D'));
        EXPECT_FALSE(fs::setCurrentDrive(u'D'));
        EXPECT_EQ(fs::locate(fs::DosPath("D:\\overview\\tool.txt")), std::nullopt);
        EXPECT_EQ(fs::readAssembledText(fs::DosPath("D:\\overview\\tool.txt")).status, fs::TextRead::Missing);
        EXPECT_FALSE(fs::listDirectory(fs::DosPath("D:\\")));
        EXPECT_EQ(handedOver("D:\\"), "");
    }
}

// A flipped byte in a directory record makes that file, or that directory, a missing one.
TEST_F(Image, DamagedRecordsAreMissingFiles)
{
    const QString iso = make(ImageKind::Level1);
    QFile in(iso);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    in.close();
    const qint64 tc = testing_support::directoryRecordOffset(good, "TC.TXT;1");
    const qint64 overview = testing_support::directoryRecordOffset(good, "OVERVIEW");
    ASSERT_GT(tc, 0);
    ASSERT_GT(overview, 0);
    auto patched = [&](qint64 at, char byte) {
        QByteArray bytes = good;
        bytes[at] = byte;
        const QString file = dir.filePath("patched.iso");
        EXPECT_TRUE(testing_support::writeFile(file, bytes));
        EXPECT_EQ(mapFromConf(file), "");
    };

    patched(tc + 5, '\x7f'); // the file's extent far past the image's end
    EXPECT_EQ(readAll("D:\\cheat\\tc.txt"), "<missing>");
    EXPECT_EQ(fs::entryKind(fs::DosPath("D:\\cheat\\tc.txt")), fs::EntryKind::Missing);
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "tool");

    patched(tc + 13, '\x7f'); // a size of 2 GB
    EXPECT_EQ(fs::readAssembledText(fs::DosPath("D:\\cheat\\tc.txt")).status, fs::TextRead::Missing);
    EXPECT_EQ(handedOver("D:\\cheat\\tc.txt"), "");

    patched(overview + 13, '\x7f'); // a directory of 2 GB
    EXPECT_FALSE(fs::listDirectory(fs::DosPath("D:\\overview")));
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "<missing>");
    EXPECT_EQ(readAll("D:\\readme"), "read me");

    patched(tc, '\x01'); // a record length shorter than the record
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "tool");
    (void)fs::listDirectory(fs::DosPath("D:\\cheat"));
}

// A Joliet name of odd length cannot be read as UCS-2: that entry is missing, in the root as in
// a subdirectory, and everything beside it stays readable.
TEST_F(Image, AnOddLengthJolietNameCostsOnlyItsEntry)
{
    const QString iso = make(ImageKind::Joliet);
    QFile in(iso);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    in.close();
    const auto joliet = [](const char* name) {
        QByteArray ucs2;
        for (const QChar c : QString::fromUtf8(name))
            ucs2 += char(c.unicode() >> 8), ucs2 += char(c.unicode() & 0xff);
        return ucs2;
    };
    for (const char* name : {"README.", "OTHER.TXT"}) {
        const qint64 record = testing_support::directoryRecordOffset(bytes, joliet(name));
        ASSERT_GT(record, 0) << name;
        bytes[record + 32] = char(bytes[record + 32] - 1);
    }
    const QString patched = dir.filePath("odd.iso");
    ASSERT_TRUE(testing_support::writeFile(patched, bytes));
    EXPECT_EQ(mapFromConf(patched), "");
    EXPECT_TRUE(fs::driveAvailable(u'D'));
    EXPECT_EQ(names("D:\\"), (QStringList{"CHEAT", "DOCS", "OVERVIEW", "Utility"}));
    EXPECT_EQ(names("D:\\overview"), QStringList{"TOOL.TXT"});
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "tool");
    EXPECT_EQ(readAll("D:\\utility\\level editor notes.text"), "notes");
    EXPECT_EQ(readAll("D:\\readme"), "<missing>");
}

// A copy out of an image whose file cannot be read fails for that file alone, and the file of
// that name already in the destination stays as it was.
TEST_F(Image, ACopyOfADamagedFileFailsAloneAndKeepsTheOldFile)
{
    const QString iso = make(ImageKind::Level1);
    QFile in(iso);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    in.close();
    const qint64 tc = testing_support::directoryRecordOffset(bytes, "TC.TXT;1");
    ASSERT_GT(tc, 0);
    bytes[tc + 5] = '\x7f'; // the file's extent far past the image's end
    const QString damaged = dir.filePath("damaged.iso");
    ASSERT_TRUE(testing_support::writeFile(damaged, bytes));
    EXPECT_EQ(mapFromConf(damaged), "");
    const QString target = dir.filePath("dest");
    ASSERT_TRUE(testing_support::writeFile(target + "/tc.txt", "old cheats"));
    const QStringList failed = common::CopyFilesTo(
        target, {{"D:\\cheat\\tc.txt", "TC.TXT"}, {"D:\\overview\\tool.txt", "TOOL.TXT"}});
    EXPECT_EQ(failed, QStringList{"TC.TXT"});
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"TOOL.TXT", "tc.txt"}));
    EXPECT_EQ(readBack(target + "/tc.txt"), "old cheats");
    EXPECT_EQ(readBack(target + "/TOOL.TXT"), "tool");
}

// A directory whose record points at its parent: copying it whole still ends.
TEST_F(Image, ALoopOfDirectoriesEnds)
{
    const QString iso = make(ImageKind::Level1);
    QFile in(iso);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    in.close();
    const qint64 root = testing_support::directoryRecordOffset(bytes, "CHEAT");
    ASSERT_GT(root, 0);
    // The root directory's own extent, from the primary volume descriptor's root record.
    const QByteArray rootExtent = bytes.mid(16 * 2048 + 156 + 2, 8);
    const QByteArray rootSize = bytes.mid(16 * 2048 + 156 + 10, 8);
    bytes.replace(root + 2, 8, rootExtent);
    bytes.replace(root + 10, 8, rootSize);
    const QString file = dir.filePath("loop.iso");
    ASSERT_TRUE(testing_support::writeFile(file, bytes));
    EXPECT_EQ(mapFromConf(file), "");
    EXPECT_EQ(names("D:\\cheat\\cheat\\cheat"),
              (QStringList{"CHEAT", "DOCS", "OVERVIEW", "README", "UTILITY"}));
    const QString copy = handedOver("D:\\");
    EXPECT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFile(copy + "/OVERVIEW/TOOL.TXT").size(), 4);
}

TEST_F(Image, OpenedOnceAndSharedByCopiesOfTheMap)
{
    mapFromConf(make(ImageKind::Level1));
    const fs::DriveMap copy = fs::driveMap();
    ASSERT_TRUE(copy.source(u'D'));
    EXPECT_EQ(copy.source(u'D').get(), fs::driveMap().source(u'D').get());
    EXPECT_EQ(copy.source(u'd').get(), copy.source(u'D').get());
    fs::DriveMap other = copy;
    other.set(u'D', files::HostPath(dir.path()));
    EXPECT_NE(other.source(u'D').get(), copy.source(u'D').get());
    EXPECT_EQ(other.source(u'D')->hostPath({}), fs::HostPath(dir.path()));
}

} // namespace

namespace {

// The copies handed to other programs go with the program: a child run of this test binary
// hands a file over and says where; once it has ended the copy's directory is gone.
TEST(ImageCopies, GoWhenTheProgramEnds)
{
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_IMAGE"); !child.isEmpty()) {
        fs::DriveMap map;
        map.setImage(u'D', files::HostPath(QFile::decodeName(child)));
        fs::setDriveMap(map);
        std::printf("copy=%s\n", QFile::encodeName(handedOver("D:\\help.txt")).constData());
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(testing_support::writeFile(dir.filePath("tree/HELP.TXT"), "help"));
    const QString iso = dir.filePath("cd.iso");
    ASSERT_TRUE(testing_support::makeImage(dir.filePath("tree"), iso, ImageKind::Level1));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOLIN_TEST_CHILD_IMAGE", iso);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ImageCopies.GoWhenTheProgramEnds"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const qsizetype at = out.indexOf("copy=");
    ASSERT_GE(at, 0) << out.toStdString();
    const QString copy = out.mid(at + 5).section('\n', 0, 0);
    ASSERT_TRUE(copy.endsWith("/D/HELP.TXT")) << copy.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(copy.section('/', 0, -3)));
}

} // namespace

namespace {

// The same for what the editor and wine were handed: a child run of this test binary opens the
// help text and starts the installer from an image, with stand-ins for both, and ends once they
// have read their files; then the copies and their private directory are gone.
TEST(ImageCopies, HandedToTheEditorAndWineGoWhenTheProgramEnds)
{
    // The child: the image's path, then the stand-ins' directory.
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_LAUNCH"); !child.isEmpty()) {
        const QString iso = QFile::decodeName(child).section('\n', 0, 0);
        const QString dir = QFile::decodeName(child).section('\n', 1);
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        fs::DriveMap map = fs::driveMap();
        ASSERT_TRUE(map.setImage(u'D', files::HostPath(iso)));
        fs::setDriveMap(map);
        Form1& f = w.start();
        qputenv("PATH", QFile::encodeName(dir + "/bin"));
        platform::setPrograms(nullptr);
        f.findChild<QAction*>("troubleshoting")->trigger();
        f.findChild<QAction*>("vfw11e")->trigger();
        EXPECT_TRUE(
            waitFor([&] { return QFile::exists(dir + "/editor.ran") && QFile::exists(dir + "/wine.ran"); }));
        // A stand-in that has written what it found may not have ended yet, and its copy would
        // rightly stay.
        EXPECT_TRUE(waitFor([&] {
            return !testing_support::aProcessWorksIn(readBack(dir + "/wine.ran").split('\n').value(0));
        }));
        platform::setPrograms(&w.doubles.programs);
        return;
    }
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir images;
    const QString tree = images.filePath("tree");
    const QString iso = images.filePath("cd.iso");
    ASSERT_TRUE(testing_support::writeFile(tree + "/HELP.TXT", "Some help\r\n"));
    ASSERT_TRUE(testing_support::writeFile(tree + "/VFW11E/SETUP.EXE", "MZ setup"));
    ASSERT_TRUE(testing_support::writeFile(tree + "/VFW11E/MSVIDEO.DRV", "driver"));
    ASSERT_TRUE(testing_support::makeImage(tree, iso, ImageKind::Level1));
    StandIns bin;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOLIN_TEST_CHILD_LAUNCH", iso + "\n" + bin.dir.path());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=ImageCopies.HandedToTheEditorAndWineGoWhenTheProgramEnds"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[       OK ]")) << said.toStdString();
    const QStringList editor = bin.ran("editor", 0);
    const QStringList wine = bin.ran("wine", 0);
    ASSERT_EQ(editor.size(), 4);
    ASSERT_EQ(wine.size(), 4);
    // What they were handed was there while the program ran ...
    EXPECT_EQ(editor[2], "Some help\r");
    EXPECT_EQ(wine[3], "MSVIDEO.DRV SETUP.EXE ");
    ASSERT_TRUE(editor[1].startsWith(QDir::tempPath() + "/tarvolin-text-")) << editor[1].toStdString();
    ASSERT_TRUE(wine[0].startsWith(QDir::tempPath() + "/tarvolin-cd-")) << wine[0].toStdString();
    // ... and went with it.
    EXPECT_FALSE(QFileInfo::exists(editor[1]));
    EXPECT_FALSE(QFileInfo::exists(wine[0]));
    EXPECT_FALSE(QFileInfo::exists(editor[1].section('/', 0, QDir::tempPath().count('/') + 1)));
}

} // namespace

namespace {

// ---- private copies on a full disk, and while started programs run

// A child run of this test binary, given `value` in the variable `name`; its output and
// status. `wrapper` goes in front of the command (a namespace of its own, say).
struct ChildRun {
    QString output;
    int status = -1;
    bool ran = false; // the child's test ran at all
};

ChildRun runChild(const QString& test, const char* name, const QString& value, QStringList wrapper = {},
                  const QString& tmp = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(name, value);
    if (!tmp.isEmpty())
        env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = wrapper;
    command << QCoreApplication::applicationFilePath() << "--gtest_filter=" + test;
    p.start(command.takeFirst(), command);
    ChildRun run;
    if (!p.waitForFinished(60000))
        p.kill();
    p.waitForFinished();
    run.output = QString::fromLocal8Bit(p.readAll());
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.ran = run.output.contains("[ RUN      ]");
    return run;
}

// The child's word for the parent: one line each, line breaks within written as "|".
void tell(const QString& key, const QString& value)
{
    std::printf("%s=%s\n", qPrintable(key),
                qPrintable(QString(value).replace("\r\n", "|").replace('\n', '|')));
    std::fflush(stdout);
}

QStringList told(const QString& output, const QString& key)
{
    QStringList values;
    for (const QString& line : output.split('\n'))
        if (line.startsWith(key + "="))
            values << line.mid(key.size() + 1);
    return values;
}

// Everything below `dir`, as paths relative to it ("a/", "a/b.txt").
QStringList treeBelow(const QString& dir)
{
    QStringList all;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all << QDir(dir).relativeFilePath(path) + (QFileInfo(path).isDir() ? "/" : "");
    }
    all.sort();
    return all;
}

// A CD image whose catalogue program (small enough to be copied alone) has 2.8 MB beside it,
// a 1.5 MB help text among them.
QString bigProgramImage(QTemporaryDir& dir)
{
    const QString tree = dir.filePath("tree");
    const QString iso = dir.filePath("cd.iso");
    if (!testing_support::writeFile(tree + "/CATALOG.EXE", "MZ" + scrambled(100000, 3)) ||
        !testing_support::writeFile(tree + "/DATA/VIDEO.AVI", scrambled(1400000, 4)) ||
        !testing_support::writeFile(tree + "/HELP.TXT", QByteArray(1500000, 'h')) ||
        !testing_support::makeImage(tree, iso, ImageKind::Level1))
        return {};
    return iso;
}

// The children's main window: an empty catalogue, and drive D: the image.
bool onImageAsD(MainWindow& w, const QString& image)
{
    w.disk.writeConfig();
    w.disk.writeCatalogue({});
    fs::DriveMap map = fs::driveMap();
    if (!map.setImage(u'D', files::HostPath(image)))
        return false;
    fs::setDriveMap(map);
    return true;
}

// The child of the full-disk tests: the main window on the image, the temporary directory
// small or the files this process may write limited, then View Catalog and Troubleshoting.
// What the boxes said and what the temporary directory then holds go to the parent.
void fullDiskChild(const QByteArray& given)
{
    const QStringList args = QFile::decodeName(given).split('\n'); // image, stand-ins, temp, how
    MainWindow w;
    ASSERT_TRUE(onImageAsD(w, args[0]));
    Form1& f = w.start();
    if (args[3] == "limit") {
        // Files of this process may hold 256 KB; a longer write fails as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    qputenv("TMPDIR", QFile::encodeName(args[2]));
    qputenv("PATH", QFile::encodeName(args[1] + "/bin"));
    platform::setPrograms(nullptr);
    w.doubles.boxes.shown.clear();
    f.findChild<QAction*>("view_cat")->trigger();
    f.findChild<QAction*>("troubleshoting")->trigger();
    for (const QString& prompt : w.prompts())
        tell("box", prompt);
    tell("screen", platform::pointers().screen() == platform::Pointer::Default ? "default" : "hourglass");
    for (const QString& left : treeBelow(args[2]))
        tell("left", left);
    platform::setPrograms(&w.doubles.programs);
}

TEST(FullDisk, ACopyThatDoesNotFitIsRefusedWithItsSize)
{
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_FULL"); !child.isEmpty())
        return fullDiskChild(child);
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString iso = bigProgramImage(dir);
    ASSERT_FALSE(iso.isEmpty());
    // A 1 MB file system of the child's own, in a mount namespace of its own.
    const QString unshareProgram = QStandardPaths::findExecutable("unshare");
    if (unshareProgram.isEmpty())
        GTEST_SKIP() << "unshare is not installed, so no file system can be mounted for the test";
    const QStringList unshare = {unshareProgram, getuid() == 0 ? "-m" : "-Urm"};
    StandIns bin;
    const QString small = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    const ChildRun run = runChild(
        "FullDisk.ACopyThatDoesNotFitIsRefusedWithItsSize", "TARVOLIN_TEST_CHILD_FULL",
        QStringList{iso, bin.dir.path(), small, "tmpfs"}.join('\n'),
        unshare +
            QStringList{"/bin/sh", "-c",
                        "PATH=/usr/sbin:/usr/bin:/sbin:/bin mount -t tmpfs -o size=1m tarvolin-test \"$0\" "
                        "|| exit 97; exec \"$@\"",
                        small});
    if (!run.ran || run.status == 97)
        GTEST_SKIP() << "no 1 MB file system could be mounted here: " << run.output.toStdString();
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    const QStringList boxes = told(run.output, "box");
    ASSERT_EQ(boxes.size(), 5) << run.output.toStdString();
    // The notice, then why the start failed, with what it needed and what was free, then the
    // item's own message.
    EXPECT_TRUE(boxes[0].startsWith("Please ensure")) << boxes[0].toStdString();
    // The whole CD, 2.9 MB in whole blocks; what is free goes down as the records are written.
    const QString noRoom =
        "^D:\\\\catalog.exe cannot be started: the copy of its directory D:\\\\ needs 2.9 MB, but the "
        "temporary directory " +
        QRegularExpression::escape(small) + " has 10\\d\\d KB free\\.$";
    EXPECT_TRUE(QRegularExpression(noRoom).match(boxes[1]).hasMatch()) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[2].startsWith("Problems reading catalog.exe file.|")) << boxes[2].toStdString();
    const QString noRoomForText =
        "^D:\\\\help.txt cannot be opened in the editor: its copy needs 1.5 MB, but the "
        "temporary directory " +
        QRegularExpression::escape(small) + " has 10\\d\\d KB free\\.$";
    EXPECT_TRUE(QRegularExpression(noRoomForText).match(boxes[3]).hasMatch()) << boxes[3].toStdString();
    EXPECT_EQ(boxes[4], "Cannot open the file :help.txt|You may view the file manually - it is located on|"
                        "the CD-ROM under D:\\help.txt");
    EXPECT_EQ(told(run.output, "screen"), QStringList{"default"});
    // Nothing was written, so nothing ran.
    for (const QString& left : told(run.output, "left"))
        EXPECT_TRUE(left.endsWith("/") || left.endsWith("/.run")) << left.toStdString();
    EXPECT_TRUE(bin.ran("wine", 0).isEmpty());
    EXPECT_TRUE(bin.ran("editor", 0).isEmpty());
}

TEST(FullDisk, ACopyThatCouldNotBeWrittenWholeIsNeverUsed)
{
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_FULL"); !child.isEmpty())
        return fullDiskChild(child);
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString iso = bigProgramImage(dir);
    ASSERT_FALSE(iso.isEmpty());
    StandIns bin;
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const ChildRun run =
        runChild("FullDisk.ACopyThatCouldNotBeWrittenWholeIsNeverUsed", "TARVOLIN_TEST_CHILD_FULL",
                 QStringList{iso, bin.dir.path(), temp, "limit"}.join('\n'));
    ASSERT_TRUE(run.ran) << run.output.toStdString();
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    const QStringList boxes = told(run.output, "box");
    ASSERT_EQ(boxes.size(), 5) << run.output.toStdString();
    EXPECT_EQ(boxes[1],
              "D:\\catalog.exe cannot be started: the copy of its directory D:\\ could not be written "
              "to the temporary directory " +
                  temp + " (File too large).");
    EXPECT_TRUE(boxes[2].startsWith("Problems reading catalog.exe file.|")) << boxes[2].toStdString();
    EXPECT_EQ(boxes[3], "D:\\help.txt cannot be opened in the editor: its copy could not be written to the "
                        "temporary directory " +
                            temp + " (File too large).");
    EXPECT_TRUE(boxes[4].startsWith("Cannot open the file :help.txt|")) << boxes[4].toStdString();
    // What was written of the copies went again at once, and the rest at the end.
    for (const QString& left : told(run.output, "left"))
        EXPECT_TRUE(left.endsWith("/") || left.endsWith("/.run")) << left.toStdString();
    EXPECT_EQ(treeBelow(temp), QStringList{});
    EXPECT_TRUE(bin.ran("wine", 0).isEmpty());
    EXPECT_TRUE(bin.ran("editor", 0).isEmpty());
}

TEST(FullDisk, AHelpTextIsHeldToTheTextLoadersLimit)
{
    StandIns bin;
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue({});
    // Holes read as zeros: 64 MB and one byte, written at once.
    w.disk.writeCdFile("HELP.TXT", "");
    QFile help(w.disk.cd("HELP.TXT"));
    ASSERT_TRUE(help.open(QIODevice::ReadWrite));
    ASSERT_TRUE(help.resize(files::kMaxTextFileBytes + 1));
    help.close();
    Form1& f = w.start();
    platform::setPrograms(nullptr);
    w.doubles.boxes.shown.clear();
    f.findChild<QAction*>("troubleshoting")->trigger();
    EXPECT_EQ(w.prompts(),
              (QStringList{"D:\\help.txt cannot be opened in the editor: it is larger than 64 MB.",
                           "Cannot open the file :help.txt\r\nYou may view the file manually - it is "
                           "located on\r\nthe CD-ROM under D:\\help.txt"}));
    EXPECT_TRUE(bin.ran("editor", 200).isEmpty());

    // At the limit it goes.
    ASSERT_TRUE(help.resize(files::kMaxTextFileBytes));
    w.doubles.boxes.shown.clear();
    f.findChild<QAction*>("troubleshoting")->trigger();
    EXPECT_EQ(w.prompts(), QStringList{});
    EXPECT_EQ(QFileInfo(bin.ran("editor").value(1)).size(), files::kMaxTextFileBytes);
    platform::setPrograms(&w.doubles.programs);
}

// A stand-in for wine that notes where it runs, then runs until the file "go" appears beside it.
void waitingWine(StandIns& bin)
{
    const QString path = bin.dir.filePath("bin/wine");
    const QByteArray dir = QFile::encodeName(bin.dir.path());
    ASSERT_TRUE(testing_support::writeFile(
        path, "#!/bin/sh\nPATH=/usr/bin:/bin; export PATH\necho \"$PWD\" > '" + dir + "/wine.part' && mv '" +
                  dir + "/wine.part' '" + dir + "/wine.ran'\nwhile [ ! -e '" + dir +
                  "/go' ]; do sleep 0.05; done\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The child: the main window on the image starts the catalogue program, then is left by Exit
// while that still runs.
void exitChild(const QByteArray& given)
{
    const QStringList args = QFile::decodeName(given).split('\n'); // image, stand-ins
    MainWindow w;
    ASSERT_TRUE(onImageAsD(w, args[0]));
    Form1& f = w.start();
    qputenv("PATH", QFile::encodeName(args[1] + "/bin"));
    platform::setPrograms(nullptr);
    f.findChild<QAction*>("view_cat")->trigger();
    EXPECT_TRUE(waitFor([&] { return QFile::exists(args[1] + "/wine.ran"); }));
    w.doubles.boxes.answers = {platform::IDYES};
    f.ui.exit->trigger();
    EXPECT_FALSE(f.isVisible());
    platform::setPrograms(&w.doubles.programs);
}

TEST(RunningPrograms, KeepTheirCopiesPastExitAndTheNextStartRemovesThemOnceEnded)
{
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_EXIT"); !child.isEmpty())
        return exitChild(child);
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    const QString iso = dir.filePath("cd.iso");
    ASSERT_TRUE(testing_support::writeFile(tree + "/CATALOG.EXE", "MZ catalog"));
    ASSERT_TRUE(testing_support::writeFile(tree + "/VIDEO/INTRO.AVI", "frames"));
    ASSERT_TRUE(testing_support::makeImage(tree, iso, ImageKind::Level1));
    StandIns bin;
    waitingWine(bin);
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const auto go = qScopeGuard([&] { testing_support::writeFile(bin.dir.filePath("go"), ""); });

    const ChildRun run =
        runChild("RunningPrograms.KeepTheirCopiesPastExitAndTheNextStartRemovesThemOnceEnded",
                 "TARVOLIN_TEST_CHILD_EXIT", iso + "\n" + bin.dir.path(), {}, temp);
    ASSERT_TRUE(run.ran) << run.output.toStdString();
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    const QString copy = QString::fromUtf8(readBack(bin.dir.filePath("wine.ran"))).trimmed();
    ASSERT_TRUE(copy.startsWith(temp + "/tarvolin-cd-")) << copy.toStdString();
    // The program ran on after Exit, and so did its files.
    EXPECT_TRUE(testing_support::aProcessWorksIn(copy));
    EXPECT_EQ(readBack(copy + "/CATALOG.EXE"), "MZ catalog");
    EXPECT_EQ(readBack(copy + "/VIDEO/INTRO.AVI"), "frames");

    // A start while it runs leaves them; the first start after its end removes them.
    qputenv("TMPDIR", QFile::encodeName(temp));
    EXPECT_EQ(fs::removeLeftPrivateDirectories(), 0);
    EXPECT_TRUE(QFileInfo::exists(copy));
    ASSERT_TRUE(testing_support::writeFile(bin.dir.filePath("go"), ""));
    EXPECT_TRUE(waitFor([&] { return !testing_support::aProcessWorksIn(copy); }));
    qunsetenv("TMPDIR");

    // The program itself, started on no installation: the leftovers go as it starts.
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp);
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + "/tarvolin", {});
    ASSERT_TRUE(program.waitForStarted());
    const auto ours = [&] { return QDir(temp).entryList({"tarvolin-*"}, QDir::AllEntries | QDir::Hidden); };
    EXPECT_TRUE(waitFor([&] { return ours().isEmpty(); })) << ours().join(' ').toStdString();
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished();
}

// What the next start does with the private directories an earlier run left, by what still
// uses them. Each case is a run (a child) that made a directory and ended.
TEST(RunningPrograms, LeftDirectoriesGoOnlyWhenNothingUsesThem)
{
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_LEFT"); !child.isEmpty()) {
        // The run: a private directory, a program noted on it (or none), then wait or end.
        const QStringList args = QFile::decodeName(child).split('\n'); // pid to note, "stay"
        fs::PrivateDirectory* dir = new fs::PrivateDirectory("tarvolin-cd"); // not tidied: left
        tell("dir", dir->path());
        if (args[0].toLongLong() > 0)
            dir->noteUser(args[0].toLongLong());
        if (args[1] == "stay")
            std::fgetc(stdin); // until the parent closes it
        std::_Exit(0);
    }
    QTemporaryDir temp;
    struct Case {
        const char* what;
        bool noted; // a program noted on the directory runs
        bool inside; // a process that was not noted works in it
        bool runGoesOn; // the run that made it has not ended
    };
    const Case cases[] = {
        {"a program started on it still runs", true, false, false},
        {"a process works in it", false, true, false},
        {"its run goes on", false, false, true},
        {"nothing uses it", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess sleeper;
        sleeper.start("sleep", {"30"});
        ASSERT_TRUE(sleeper.waitForStarted());
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_TEST_CHILD_LEFT", QString::number(c.noted ? sleeper.processId() : 0) + "\n" +
                                                   (c.runGoesOn ? "stay" : "end"));
        env.insert("TMPDIR", temp.path());
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=RunningPrograms.LeftDirectoriesGoOnlyWhenNothingUsesThem"});
        ASSERT_TRUE(run.waitForStarted());
        QString dir;
        ASSERT_TRUE(waitFor([&] {
            run.waitForReadyRead(20);
            dir = told(QString::fromLocal8Bit(run.peek(1 << 16)), "dir").value(0);
            return !dir.isEmpty();
        }));
        if (!c.runGoesOn) {
            ASSERT_TRUE(run.state() == QProcess::NotRunning || run.waitForFinished(10000));
        }
        QProcess inside;
        if (c.inside) {
            inside.setWorkingDirectory(dir);
            inside.start("sleep", {"30"});
            ASSERT_TRUE(inside.waitForStarted());
        }
        const bool used = c.noted || c.inside || c.runGoesOn;
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        EXPECT_EQ(fs::removeLeftPrivateDirectories(), used ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(dir), used);
        // Once that has ended, the next start removes it.
        sleeper.kill();
        sleeper.waitForFinished();
        inside.kill();
        inside.waitForFinished();
        run.closeWriteChannel();
        run.waitForFinished(10000);
        if (used) {
            EXPECT_EQ(fs::removeLeftPrivateDirectories(), 1);
            EXPECT_FALSE(QFileInfo::exists(dir));
        }
        qunsetenv("TMPDIR");
    }
    // A link that looks like one of ours is not followed, nor its target touched.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(testing_support::writeFile(elsewhere.filePath("keep.txt"), "mine"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), temp.filePath("tarvolin-cd-link")));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    EXPECT_EQ(fs::removeLeftPrivateDirectories(), 0);
    qunsetenv("TMPDIR");
    EXPECT_EQ(readBack(elsewhere.filePath("keep.txt")), "mine");
}

} // namespace

namespace {

// ---- the copy a start needs runs beside the window

// A CD image whose catalogue program lies among many files: its copy takes a while.
QString manyFilesImage(QTemporaryDir& dir, int files)
{
    const QString tree = dir.filePath("tree");
    const QString iso = dir.filePath("cd.iso");
    if (!testing_support::writeFile(tree + "/CATALOG.EXE", "MZ catalog"))
        return {};
    for (int i = 0; i < files; ++i)
        if (!testing_support::writeFile(tree + QStringLiteral("/VIDEO/D%1/F%2.AVI").arg(i / 500).arg(i),
                                        scrambled(2000, quint32(i))))
            return {};
    return testing_support::makeImage(tree, iso, ImageKind::Level1) ? iso : QString();
}

constexpr int kManyFiles = 4000;

TEST(CopyForAStart, TheWindowGoesOnWithTheHourglassAndTheProgramStartsOnceItIsDone)
{
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString iso = manyFilesImage(dir, kManyFiles);
    ASSERT_FALSE(iso.isEmpty());
    StandIns bin;
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue({});
    fs::DriveMap map = fs::driveMap();
    ASSERT_TRUE(map.setImage(u'D', files::HostPath(iso)));
    fs::setDriveMap(map);
    Form1& f = w.start();
    platform::setPrograms(nullptr);

    // What the window does meanwhile: a timer's ticks, and what the pointer showed at each.
    QStringList seen;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        seen << (w.doubles.pointers.screenPointer == platform::Pointer::Hourglass ? "hourglass" : "default");
    });
    bool wineRanDuringTheCopy = false;
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { wineRanDuringTheCopy |= QFile::exists(bin.dir.filePath("wine.ran")); });
    ticks.start();
    w.doubles.pointers.log.clear();
    f.findChild<QAction*>("view_cat")->trigger();
    ticks.stop();

    // The copy took many ticks, and after its first moment they found the hourglass on till the
    // end, and the program not yet run.
    ASSERT_TRUE(seen.contains("hourglass")) << seen.join(' ').toStdString();
    EXPECT_LT(seen.lastIndexOf("default"), seen.indexOf("hourglass")) << seen.join(' ').toStdString();
    EXPECT_FALSE(wineRanDuringTheCopy);
    EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
    // Then the program ran on the whole copy.
    const QStringList wine = bin.ran("wine");
    ASSERT_EQ(wine.size(), 4) << wine.join('|').toStdString();
    int copied = 0;
    QDirIterator it(wine[0] + "/VIDEO", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++copied;
    }
    EXPECT_EQ(copied, kManyFiles);
    EXPECT_EQ(w.prompts().size(), 1u); // the notice alone
    platform::setPrograms(&w.doubles.programs);
}

// When the program is asked to end (Exit's ending, a signal) while the copy for a start is
// under way, the copy stops, what it wrote goes, and nothing starts: a child run ends its
// loops at the first tick.
TEST(CopyForAStart, EndingTheProgramStopsItAndStartsNothing)
{
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_ENDING"); !child.isEmpty()) {
        const QStringList args = QFile::decodeName(child).split('\n'); // image, stand-ins
        MainWindow w;
        ASSERT_TRUE(onImageAsD(w, args[0]));
        Form1& f = w.start();
        qputenv("PATH", QFile::encodeName(args[1] + "/bin"));
        platform::setPrograms(nullptr);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        f.findChild<QAction*>("view_cat")->trigger();
        for (const QString& left : treeBelow(QDir::tempPath()))
            if (left.startsWith("tarvolin-cd-"))
                tell("left", left);
        platform::setPrograms(&w.doubles.programs);
        return;
    }
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    QTemporaryDir dir;
    const QString iso = manyFilesImage(dir, kManyFiles);
    ASSERT_FALSE(iso.isEmpty());
    StandIns bin;
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const ChildRun run = runChild("CopyForAStart.EndingTheProgramStopsItAndStartsNothing",
                                  "TARVOLIN_TEST_CHILD_ENDING", iso + "\n" + bin.dir.path(), {}, temp);
    ASSERT_TRUE(run.ran) << run.output.toStdString();
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    for (const QString& left : told(run.output, "left"))
        EXPECT_TRUE(left.count('/') == 1 && (left.endsWith("/") || left.endsWith("/.run")))
            << left.toStdString();
    EXPECT_TRUE(bin.ran("wine", 200).isEmpty());
    EXPECT_EQ(QDir(temp).entryList({"tarvolin-*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
}

} // namespace
