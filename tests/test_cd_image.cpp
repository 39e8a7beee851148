// The CD as an ISO 9660 image file: the same CD files as from a mounted tree, the path layer
// inside the image, and damaged images.
#include "dialogs/form6.h"
#include "platform/dos_path.h"
#include "platform/file_access.h"
#include "platform/iso_image.h"
#include "platform/text_file.h"
#include "support/cd_image.h"
#include "support/main_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Game;
using testing_support::ImageKind;
using testing_support::MainWindow;
namespace fs = platform::fs;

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

// The CD-file behaviour of the main window and the copier, whatever holds the CD.
struct CdFiles : ::testing::TestWithParam<Cd> {
    MainWindow w;
    Form1* f = nullptr;
    QTemporaryDir images;

    void SetUp() override
    {
        if (GetParam() != Cd::Tree && !testing_support::xorrisoMissing().isEmpty())
            GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
        w.disk.writeConfig("d:\\\r\nC:\\VELMARO\\\r\n");
        w.disk.writeCatalogue({
            Game{.title = "Tool Game", .overview = "tool", .walkthru = "GAME1", .cheats = "tc", .utilities = "tool"},
            Game{.title = "Padded Tool", .overview = "gone", .walkthru = "gone", .cheats = "gone", .utilities = "TOOL  "},
            Game{.title = "No Notes", .overview = "x", .utilities = "nothing"},
        });
        w.disk.writeCdFile("OVERVIEW/TOOL.TXT", "A tool\r\nfor levels");
        w.disk.writeCdFile("walkthru/GAME1.txt", longWalkthrough());
        w.disk.writeCdFile("Cheat/TC.txt", "IDKFA");
        w.disk.writeCdFile("utility/TOOL/velma.txt", "Saves editor\r\nfor levels");
        w.disk.writeCdFile("utility/TOOL/saved.exe", "x");
        w.disk.writeCdFile("utility/TOOL/readme.txt", "x");
        w.disk.writeCdFile("utility/TOOL/SUB/inner.txt", "x");
        if (GetParam() != Cd::Tree) {
            const QString iso = images.filePath("cd.iso");
            QString log;
            ASSERT_TRUE(testing_support::makeImage(w.disk.cd(), iso,
                                                   GetParam() == Cd::Level1 ? ImageKind::Level1 : ImageKind::Joliet, &log))
                << log.toStdString();
            // Nothing may be read from the tree behind the image's back.
            ASSERT_TRUE(QDir(w.disk.cd()).removeRecursively());
            fs::DriveMap map = fs::driveMap();
            ASSERT_TRUE(map.setImage(u'D', iso));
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
    f->ui.List1->setCurrentRow(0);  // "Tool Game"
    EXPECT_EQ(f->text6(), "\r\nA tool\r\nfor levels");
    f->ui.Command3D1->click();
    EXPECT_EQ(f->text6(), fs::assembleWindows1252(longWalkthrough()));
    f->ui.Command3D2->click();
    EXPECT_EQ(f->text6(), "\r\nIDKFA");
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(CdFiles, MissingFilesAreMissing)
{
    f->ui.List1->setCurrentRow(1);  // "Padded Tool"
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
    f->ui.List1->setCurrentRow(1);  // "Padded Tool": the catalogue's "TOOL  " finds TOOL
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
    EXPECT_EQ(fs::entryKind("D:\\utility\\tool"), fs::EntryKind::Directory);
    EXPECT_EQ(fs::entryKind("D:\\utility\\tool\\velma.txt"), fs::EntryKind::File);
    EXPECT_EQ(fs::entryKind("D:\\utility\\tool\\velma.txt\\x"), fs::EntryKind::Missing);
    const auto listed = fs::listDirectory("d:\\UTILITY\\TOOL\\");
    ASSERT_TRUE(listed);
    QStringList names;
    for (const fs::DirEntry& e : *listed)
        names << e.name + (e.isDir ? "/" : "");
    EXPECT_EQ(names, (QStringList{shown("readme.txt"), shown("saved.exe"), shown("SUB/"), shown("velma.txt")}));
}

TEST_P(CdFiles, ReadsAtAnOffsetAndMaterialisesReadOnlyCopies)
{
    const QByteArray whole = longWalkthrough();
    auto file = fs::openForReading("D:\\WALKTHRU\\game1.TXT");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), whole.size());
    ASSERT_TRUE(file->seek(5000));
    EXPECT_EQ(file->read(3000), whole.mid(5000, 3000));  // across a 2048-byte block
    EXPECT_EQ(file->readAll(), whole.mid(8000));

    const QString copy = fs::materialiseWithDirectory("D:\\utility\\tool\\SAVED.EXE");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).fileName(), shown("saved.exe"));
    QFile c(copy);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "x");
    // The program finds its neighbours, and subdirectories, beside it.
    const QDir dir = QFileInfo(copy).dir();
    EXPECT_TRUE(QFile::exists(dir.filePath(shown("velma.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(shown("SUB") + "/" + shown("inner.txt"))));
    EXPECT_EQ(fs::materialise("D:\\utility\\tool\\saved.exe"), copy);
    if (GetParam() != Cd::Tree) {
        const QFileDevice::Permissions write =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        EXPECT_FALSE(QFileInfo(copy).permissions() & write);
        EXPECT_NE(copy, fs::hostPath("D:\\utility\\tool\\saved.exe"));
    }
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
        fs::setDriveMap(fs::DriveMap::fromSources({.drivesConf = conf}));
        return QString::fromStdString(::testing::internal::GetCapturedStderr());
    }
    static QStringList names(const QString& path)
    {
        QStringList out;
        if (const auto listed = fs::listDirectory(path))
            for (const fs::DirEntry& e : *listed)
                out << e.name;
        return out;
    }
    static QByteArray readAll(const QString& path)
    {
        auto f = fs::openForReading(path);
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
    EXPECT_EQ(fs::driveMap().root(u'D'), root);
    EXPECT_EQ(fs::hostPath("D:\\overview\\tool.txt"), root + "/OVERVIEW/TOOL.TXT");
    EXPECT_EQ(fs::hostPath("D:\\overview\\..\\cheat\\new\\a.txt"), root + "/CHEAT/new/a.txt");
    EXPECT_EQ(fs::dosPath(root + "/OVERVIEW/TOOL.TXT"), "D:\\OVERVIEW\\TOOL.TXT");
    // What hostPath() hands out reads back through the file layer, and nowhere else.
    EXPECT_EQ(readAll(fs::hostPath("D:\\overview\\tool.txt")), "tool");
    EXPECT_FALSE(QFile::exists(fs::hostPath("D:\\overview\\tool.txt")));
    EXPECT_TRUE(fs::isInImage(fs::hostPath("D:\\overview\\tool.txt")));
    EXPECT_EQ(fs::readAssembledText("D:\\OVERVIEW\\Tool.txt").text, "\r\ntool");
    EXPECT_EQ(fs::readAssembledText("D:\\OVERVIEW").status, fs::TextRead::Missing);
    EXPECT_EQ(fs::readFile("D:\\CHEAT\\TC.TXT", 4999).has_value(), false);
    fs::ReadFailure why;
    EXPECT_FALSE(fs::readFile("D:\\CHEAT\\TC.TXT", 4999, &why));
    EXPECT_EQ(why, fs::ReadFailure::TooLarge);
    EXPECT_EQ(fs::readFile("D:\\CHEAT\\TC.TXT", 5000)->size(), 5000);
}

TEST_F(Image, ADirectoryIsMaterialisedWhole)
{
    mapFromConf(make(ImageKind::Joliet));
    const QString copy = fs::materialise("D:\\overview");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QDir(copy).entryList(QDir::Files, QDir::Name), (QStringList{"OTHER.TXT", "TOOL.TXT"}));
    EXPECT_EQ(fs::materialise("D:\\nothing.txt"), "");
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
        EXPECT_EQ(fs::hostPath("D:\\overview\\tool.txt"), "");
        EXPECT_EQ(fs::readAssembledText("D:\\overview\\tool.txt").status, fs::TextRead::Missing);
        EXPECT_FALSE(fs::listDirectory("D:\\"));
        EXPECT_EQ(fs::materialise("D:\\"), "");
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

    patched(tc + 5, '\x7f');  // the file's extent far past the image's end
    EXPECT_EQ(readAll("D:\\cheat\\tc.txt"), "<missing>");
    EXPECT_EQ(fs::entryKind("D:\\cheat\\tc.txt"), fs::EntryKind::Missing);
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "tool");

    patched(tc + 13, '\x7f');  // a size of 2 GB
    EXPECT_EQ(fs::readAssembledText("D:\\cheat\\tc.txt").status, fs::TextRead::Missing);
    EXPECT_EQ(fs::materialise("D:\\cheat\\tc.txt"), "");

    patched(overview + 13, '\x7f');  // a directory of 2 GB
    EXPECT_FALSE(fs::listDirectory("D:\\overview"));
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "<missing>");
    EXPECT_EQ(readAll("D:\\readme"), "read me");

    patched(tc, '\x01');  // a record length shorter than the record
    EXPECT_EQ(readAll("D:\\overview\\tool.txt"), "tool");
    (void)fs::listDirectory("D:\\cheat");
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
    EXPECT_EQ(names("D:\\cheat\\cheat\\cheat"), (QStringList{"CHEAT", "DOCS", "OVERVIEW", "README", "UTILITY"}));
    const QString copy = fs::materialise("D:\\");
    EXPECT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFile(copy + "/OVERVIEW/TOOL.TXT").size(), 4);
}

TEST_F(Image, OpenedOnceAndSharedByCopiesOfTheMap)
{
    mapFromConf(make(ImageKind::Level1));
    const fs::DriveMap copy = fs::driveMap();
    EXPECT_EQ(copy.image(u'D').get(), fs::driveMap().image(u'D').get());
    EXPECT_TRUE(copy.isImage(u'd'));
    fs::DriveMap other = copy;
    other.set(u'D', dir.path());
    EXPECT_FALSE(other.isImage(u'D'));
    EXPECT_EQ(other.image(u'D'), nullptr);
}

} // namespace

namespace {

// The copies handed to other programs go with the program: a child run of this test binary
// materialises a file and says where; once it has ended the copy's directory is gone.
TEST(ImageCopies, GoWhenTheProgramEnds)
{
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    if (const QByteArray child = qgetenv("TARVOLIN_TEST_CHILD_IMAGE"); !child.isEmpty()) {
        fs::DriveMap map;
        map.setImage(u'D', QFile::decodeName(child));
        fs::setDriveMap(map);
        std::printf("copy=%s\n", QFile::encodeName(fs::materialise("D:\\help.txt")).constData());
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
