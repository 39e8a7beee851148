/*
 * Starts the main window on a scratch disk, with doubles standing in for message boxes and media,
 * and checks what the user would see: list, selection, texts, boxes and the play command. Each
 * test builds a MainWindow, puts the files its case needs on the disk, and then starts the form,
 * because start-up reads those files as it runs. The doubles log what start-up did, so tests of
 * the about box and the exit question clear the box log after starting and before triggering their
 * action.
 */
#include "catalogue/data_control.h"
#include "support/cd_image.h"
#include "support/main_harness.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// The titles are not in alphabetical order, so the checks on entries() also pin that the list
// keeps the order of the rows.
std::vector<Game> threeGames()
{
    return {
        Game{.title = "Velma's Revenge", .overview = "velma"},
        Game{.title = "Harbour Lights", .category = "Adventure", .overview = "harbour"},
        Game{.title = "Zeppelin Run", .category = "Arcade", .winordos = "Win"},
    };
}

TEST(StartUp, RunsTheElevenStepsWithAConfigurationAndCatalogue)
{
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue(threeGames());
    // The file is found through the row's overview value: "velma" leads to overview/velma.txt
    // under the CD root.
    w.disk.writeCdFile("overview/velma.txt", "First line\r\nSecond line\r\n");
    Form1& f = w.start();

    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    EXPECT_EQ(common::StartDir, "c:\\velmaro");
    EXPECT_EQ(common::CdRoot, "D:\\");
    EXPECT_EQ(common::InstallDir, "C:\\VELMARO\\");
    EXPECT_EQ(common::PublishersLoaded, 0);
    // The sound's path is CdRoot plus the file name; without a configuration the same command
    // carries the bare name.
    EXPECT_EQ(w.doubles.media.commands, QStringList{"play D:\\intro.wav"});
    EXPECT_EQ(f.Data1->databaseName(), "C:\\VELMARO\\TARVOLIN.MDB");
    EXPECT_EQ(f.Data1->recordSource(), "tarvolin");
    EXPECT_EQ(w.entries(), (QStringList{"Velma's Revenge", "Harbour Lights", "Zeppelin Run"}));
    EXPECT_EQ(f.ui.List1->currentRow(), 0);
    EXPECT_EQ(f.ui.Text1->toPlainText(), "Velma's Revenge");
    // A CR LF stands before each line rather than after it, so the text opens with a break and the
    // file's last line end adds nothing.
    EXPECT_EQ(f.text6(), "\r\nFirst line\r\nSecond line");
    EXPECT_EQ(f.ui.Text2->toPlainText(), "List of Games");
    EXPECT_EQ(f.ui.FXLabel3->text(), "Overview");
    EXPECT_TRUE(f.ui.Allgame->isChecked());
    EXPECT_FALSE(f.ui.Command3D4->isVisible());
    // Centred on the 1024 x 768 screen of the double.
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint((1024 - 625) / 2, (768 - 469) / 2));
}

TEST(StartUp, LowerCasedStartDirNamesTheStartDirectoryNotASibling)
{
    // Started in c/Games; beside it lies c/games, empty or with an installation of its own.
    for (const bool siblingHasConfig : {false, true}) {
        SCOPED_TRACE(siblingHasConfig ? "sibling with velmaro.ini" : "empty sibling");
        MainWindow w;
        w.disk.writeCatalogue(threeGames());
        const QString started = w.disk.install("../Games");
        const QString sibling = w.disk.install("../games");
        ASSERT_TRUE(testing_support::writeFile(started + "/velmaro.ini", "D:\\\r\nC:\\VELMARO\\\r\n"));
        ASSERT_TRUE(QDir().mkpath(sibling));
        if (siblingHasConfig) {
            ASSERT_TRUE(testing_support::writeFile(sibling + "/velmaro.ini", "E:\\\r\nC:\\ELSEWHERE\\\r\n"));
        }
        // Start-up takes StartDir from the process's current directory, so this must come before
        // start().
        ASSERT_TRUE(QDir::setCurrent(started));
        Form1& f = w.start();
        EXPECT_EQ(common::StartDir, "c:\\games");
        EXPECT_TRUE(w.doubles.boxes.shown.empty());
        EXPECT_EQ(common::CdRoot, "D:\\");
        EXPECT_EQ(common::InstallDir, "C:\\VELMARO\\");
        EXPECT_EQ(w.entries().size(), 3);
        (void)f;
    }
}

// Goes through the start-up steps by hand, because the splash has to be looked at after Form_Load
// and before the window is shown and activated.
TEST(StartUp, SplashShowsDuringLoadAndActivationClosesIt)
{
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue(threeGames());
    common::resetApplicationValues();
    w.form = std::make_unique<Form1>();
    w.form->Form_Load();
    // QPointer becomes null if the splash is deleted, so the last check holds whether activation
    // hides the splash or destroys it.
    QPointer<QWidget> splash = w.form->splash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->frameGeometry().topLeft(), QPoint((1024 - 394) / 2, (768 - 276) / 2));
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get(), 1000));
    QTRY_VERIFY(!splash || !splash->isVisible());
}

// A missing velmaro.ini does not stop start-up: after the box the window still gets its headings,
// while the list stays empty and Text1 keeps its declared text.
TEST(StartUp, WithoutConfigurationOneBoxThenAnEmptyWindow)
{
    MainWindow w;
    Form1& f = w.start();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt,
              "Unable to locate the file\r\nc:\\velmaro\\velmaro.ini\r\nPlease re-install the CD !");
    EXPECT_EQ(w.doubles.boxes.shown[0].title, "Tarvolin CD '96");
    EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
    EXPECT_EQ(w.doubles.media.commands, QStringList{"play intro.wav"});
    EXPECT_EQ(f.ui.List1->count(), 0);
    EXPECT_EQ(f.ui.Text2->toPlainText(), "List of Games");
    EXPECT_EQ(f.ui.FXLabel3->text(), "Overview");
    EXPECT_EQ(f.ui.Text1->toPlainText(), "Text1");
    EXPECT_TRUE(f.text6().isEmpty());
}

TEST(StartUp, ACdThatCannotBeReadIsNamedOnceAfterTheWindowIsShown)
{
    // The truncated case cuts down a real image that xorriso has to make. Without the tool the
    // whole test is skipped, including the cases that need no image.
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    // What becomes of drive D: before the start. AsInstalled leaves the harness's drive map as it
    // is.
    enum class Drive { AsInstalled, Unmapped, Gone, Truncated, NoImage };
    const struct {
        const char* name;
        QByteArray config;
        Drive drive;
        QString why; // the second line; %1 the scratch folder beside the CD
    } cases[] = {
        {"an unmapped drive", "E:\\\r\nC:\\VELMARO\\\r\n", Drive::AsInstalled,
         "No folder or CD image is set up as drive E:."},
        {"a drive whose folder is gone", "D:\\\r\nC:\\VELMARO\\\r\n", Drive::Gone,
         "The folder D:\\ (%1/gone) does not exist."},
        {"a CD root that is not on the CD", "D:\\TARVOLIN\\\r\nC:\\VELMARO\\\r\n", Drive::AsInstalled,
         "The folder D:\\TARVOLIN\\ (%1/cd/TARVOLIN) does not exist."},
        {"a truncated image", "D:\\\r\nC:\\VELMARO\\\r\n", Drive::Truncated,
         "Its image %1/cd.iso is truncated."},
        {"a file that is no image", "D:\\\r\nC:\\VELMARO\\\r\n", Drive::NoImage,
         "Its image %1/cd.iso is no ISO 9660 image."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w;
        w.disk.writeConfig(c.config);
        w.disk.writeCatalogue(threeGames());
        w.disk.writeCdFile("overview/velma.txt", "First line\r\n");
        // Cleaned of its "..", since the messages are compared with this path character for
        // character.
        const QString beside = QDir::cleanPath(w.disk.cd(".."));
        // Works on a copy of the current map and changes D: alone; nothing takes effect until
        // setDriveMap, which must precede start().
        files::DriveMap map = files::driveMap();
        if (c.drive == Drive::Gone) {
            map.set(u'D', files::HostPath(beside + "/gone"));
        } else if (c.drive == Drive::Truncated) {
            QString log;
            ASSERT_TRUE(testing_support::makeImage(w.disk.cd(), beside + "/cd.iso",
                                                   testing_support::ImageKind::Joliet, &log))
                << log.toStdString();
            QFile image(beside + "/cd.iso");
            // ISO 9660 keeps its first 16 sectors for system use and starts the volume descriptors
            // at sector 16. Keeping 18 sectors of 2048 bytes leaves sectors 16 and 17, enough to
            // recognise an image whose contents are cut off.
            ASSERT_TRUE(image.resize(18 * 2048));
            map.setImage(u'D', files::HostPath(beside + "/cd.iso"));
        } else if (c.drive == Drive::NoImage) {
            // Forty sectors reach well past the place of the descriptors, but hold no ISO 9660
            // signature there, so this is reported as no image rather than as a truncated one.
            ASSERT_TRUE(testing_support::writeFile(beside + "/cd.iso", QByteArray(40 * 2048, 'x')));
            map.setImage(u'D', files::HostPath(beside + "/cd.iso"));
        }
        files::setDriveMap(map);
        bool windowShown = false;
        // Visibility is noted at the moment the box appears; looked at after start() it would say
        // nothing about which came first.
        w.doubles.boxes.onShow = [&](const testing_doubles::ShownBox&) {
            windowShown = w.form && w.form->isVisible();
        };
        Form1& f = w.start();
        ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
        // The first byte of the configuration is the drive letter the message must name: E for the
        // unmapped drive, D in the other cases.
        const QChar letter = QChar::fromLatin1(c.config[0]);
        EXPECT_EQ(w.doubles.boxes.shown[0].prompt,
                  QString("The CD in drive %1: cannot be read.\r\n").arg(letter) +
                      QString(c.why).arg(beside));
        EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
        EXPECT_EQ(w.doubles.boxes.shown[0].title, "Tarvolin CD '96");
        EXPECT_TRUE(windowShown);
        // The CD's own texts say the rest, as they always have.
        EXPECT_EQ(f.text6(), "\r\nSorry, no overview available.");
        // Lets pending events run, so that a second box posted for later would be counted too.
        QApplication::processEvents();
        EXPECT_EQ(w.doubles.boxes.shown.size(), 1u);
    }

    // A configuration that failed says only that, whatever drive its one value names.
    MainWindow w;
    // With one value the file counts as failed although it exists. E: is unmapped as well, yet no
    // second box about the CD follows.
    w.disk.writeConfig("E:\\\r\n");
    w.start();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.startsWith("Unable to locate the file\r\n"));
}

TEST(StartUp, UnreadableCatalogueGivesAnEmptyListAndNoMessage)
{
    // The length is given because the signature ends in a NUL: 15 characters and the NUL make 16.
    // With 100 zero bytes after it, the truncated case is 116 bytes long, less than the smallest
    // SQLite page of 512.
    const QByteArray sqliteHeader("SQLite format 3\0", 16);
    const struct {
        const char* name;
        QByteArray bytes;
        bool directory;
    } cases[] = {
        {"empty", {}, false},
        {"random bytes", QByteArray(4096, '\x5a'), false},
        {"truncated sqlite", sqliteHeader + QByteArray(100, '\0'), false},
        {"a directory", {}, true},
    };
    for (const auto& c : cases) {
        MainWindow w;
        w.disk.writeConfig();
        if (c.directory)
            QDir().mkpath(w.disk.install("TARVOLIN.MDB"));
        else
            testing_support::writeFile(w.disk.install("TARVOLIN.MDB"), c.bytes);
        Form1& f = w.start();
        EXPECT_TRUE(w.doubles.boxes.shown.empty()) << c.name;
        EXPECT_EQ(f.ui.List1->count(), 0) << c.name;
        // Qt gives -1 when no row is current.
        EXPECT_EQ(f.ui.List1->currentRow(), -1) << c.name;
        EXPECT_EQ(f.ui.Text2->toPlainText(), "List of Games") << c.name;
    }
}

// Unlike an unreadable catalogue, this one opens properly and has no rows. With nothing selected,
// no title replaces the declared "Text1".
TEST(StartUp, EmptyCatalogueSelectsNothingAndKeepsTheDeclaredTexts)
{
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue({});
    Form1& f = w.start();
    EXPECT_EQ(f.ui.List1->count(), 0);
    EXPECT_EQ(f.ui.Text1->toPlainText(), "Text1");
    EXPECT_EQ(f.ui.FXLabel3->text(), "Overview");
}

TEST(StartUp, NullFirstTitleIsLeftOutOfTheList)
{
    MainWindow w;
    w.disk.writeConfig();
    auto games = threeGames();
    games.insert(games.begin(), Game{.title = std::nullopt, .overview = "ghost"});
    w.disk.writeCatalogue(games);
    Form1& f = w.start();
    EXPECT_EQ(w.entries(), (QStringList{"Velma's Revenge", "Harbour Lights", "Zeppelin Run"}));
    EXPECT_EQ(f.ui.Text1->toPlainText(), "Velma's Revenge");
    // The record without a title still counts here, so list rows and records differ by one: list
    // row 0 is the second record. Selecting by list row alone would show the wrong game.
    EXPECT_EQ(f.Data1->rowCount(), 4);
}

TEST(AboutBox, NineLinesEachEndedByACarriageReturn)
{
    MainWindow w;
    Form1& f = w.start();
    // No configuration was written, so start-up has already logged its own box.
    w.doubles.boxes.shown.clear();
    f.ui.about->trigger();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    const auto& box = w.doubles.boxes.shown[0];
    EXPECT_EQ(box.title, "About The Tarvolin CD '96");
    EXPECT_EQ(box.type, 0);
    EXPECT_FALSE(box.prompt.contains('\n'));
    const QStringList lines = box.prompt.split('\r');
    ASSERT_EQ(lines.size(), 10); // nine lines, each with its CR, and nothing after the last
    EXPECT_EQ(lines[0], "     The Tarvolin CD '96   ");
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[8].isEmpty());
    EXPECT_TRUE(lines[9].isEmpty());
    for (int i : {1, 3, 4, 5, 6, 7}) {
        EXPECT_TRUE(lines[i].startsWith("      ")) << i;
        EXPECT_TRUE(lines[i].endsWith(' ')) << i;
        EXPECT_FALSE(lines[i].trimmed().isEmpty()) << i;
    }
}

TEST(ExitQuestion, NoKeepsTheWindowYesClosesItAndThePicker)
{
    MainWindow w;
    Form1& f = w.start();
    w.doubles.boxes.shown.clear();
    // The answer must be in place before the trigger, which asks the question and acts on the
    // reply before it returns.
    w.doubles.boxes.answers = {platform::IDNO};
    f.ui.exit->trigger();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "Are you sure you want to Exit ?");
    EXPECT_EQ(w.doubles.boxes.shown[0].title, "Exit");
    EXPECT_EQ(w.doubles.boxes.shown[0].type, 292);
    EXPECT_TRUE(f.isVisible());

    // The picker has no parent, so closing the main window would not close it by itself; the form
    // has to do that through the pointer it is given.
    QWidget picker;
    picker.show();
    f.setPublisherPicker(&picker);
    w.doubles.boxes.answers = {platform::IDYES};
    f.ui.exit->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(picker.isVisible());
}

// The question belongs to the exit action; a plain close() goes through without it.
TEST(ExitQuestion, DesktopClosingTheWindowAsksNothing)
{
    MainWindow w;
    Form1& f = w.start();
    w.doubles.boxes.shown.clear();
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

} // namespace
