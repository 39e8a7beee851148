// The Help and File items that open help texts and start the programs on the CD, through the
// message-box, pointer and program-start doubles (and the real message box for Enter).
#include "support/main_harness.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_doubles::ShownBox;
using testing_support::MainWindow;

namespace {

const QString kHelpMissing = "Cannot open the file :help.txt\r\n"
                             "You may view the file manually - it is located on\r\n"
                             "the CD-ROM under D:\\help.txt";
const QString kHexMissing = "Cannot access the file D:\\hexread.txt\r\n"
                            "You may view the file manually - it is located\r\n"
                            " on the root of the CD-ROM.";
// Its lines end in a bare carriage return, unlike the CR LF of the other prompts. The double must
// record it that way; the real box shows it after platform::normaliseLineBreaks.
const QString kInstallQuestion = "Are you sure you want to install Video For Windows V1.1e ?\r"
                                 "(If you are unsure whether it already resides on your system,\r"
                                 "please read the HELP file on the menu for more information).\r";
const QString kCatalogNotice = "Please ensure that you have the Video For Windows driver\r\n"
                               "installed before viewing the Norvessa Interactive Catalog.\r\n";
// One text serves both failures of the catalogue: a start refused at once and a start that fails
// later.
const QString kCatalogProblem = "Problems reading catalog.exe file.\r\n"
                                "Please ensure that your system is setup to play\r\n"
                                "video files. Try installing Video For Windows \r\n"
                                "(in the File menu) if you do not have it installed already.\r\n"
                                "Click on Help for more information.";

const std::vector<testing_doubles::RecordingPrograms::Start>& started(const MainWindow& w)
{
    return w.doubles.programs.started;
}

// Checks with EXPECT so that a wrong prompt, type and title are reported together. Callers index
// shown themselves, so they assert its size first.
void expectBox(const ShownBox& box, const QString& prompt, int type, const QString& title)
{
    EXPECT_EQ(box.prompt, prompt);
    EXPECT_EQ(box.type, type);
    EXPECT_EQ(box.title, title);
}

// Writes the config and an empty catalogue before the window starts on them. The config's first
// line is the CD root that the paths begin with: "e:\" there gives "notepad e:\help.txt".
Form1& startWindow(MainWindow& w, const QByteArray& config = "D:\\\r\nC:\\VELMARO\\\r\n")
{
    w.disk.writeConfig(config);
    w.disk.writeCatalogue({});
    return w.start();
}

// Finds a menu item by its object name, so tables can hold names. The name must match letter for
// letter, troubleshoting included; one that is not found is reported with its name.
QAction* item(Form1& f, const char* name)
{
    auto* a = f.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// A row with a file has its commandLine compared, a row without one its failure, so the other
// field does not matter.
struct HelpCase {
    const char* item;
    const char* fileOnCd; // as the CD spells it; null = absent
    QString commandLine;
    QString failure;
};

TEST(HelpTexts, PresentFileOpensInTheEditorAbsentFileSaysWhereItIs)
{
    // HELP.TXT and help.txt give the same command: the file is found whatever case the CD uses,
    // and the editor gets the program's own lower-case name.
    const HelpCase cases[] = {
        {"troubleshoting", "help.txt", "notepad D:\\help.txt", kHelpMissing},
        {"troubleshoting", "HELP.TXT", "notepad D:\\help.txt", kHelpMissing},
        {"troubleshoting", nullptr, {}, kHelpMissing},
        {"hexhelp", "HEXREAD.TXT", "notepad D:\\hexread.txt", kHexMissing},
        {"hexhelp", nullptr, {}, kHexMissing},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + (c.fileOnCd ? c.fileOnCd : "absent"));
        MainWindow w;
        if (c.fileOnCd)
            w.disk.writeCdFile(c.fileOnCd, "Some help\r\n");
        Form1& f = startWindow(w);
        item(f, c.item)->trigger();
        if (c.fileOnCd) {
            EXPECT_TRUE(w.doubles.boxes.shown.empty());
            ASSERT_EQ(started(w).size(), 1u);
            EXPECT_EQ(started(w)[0].commandLine, c.commandLine);
            EXPECT_EQ(started(w)[0].windowState, 1);
        } else {
            EXPECT_TRUE(started(w).empty());
            // The failure alone: no "testing" box after it.
            ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
            expectBox(w.doubles.boxes.shown[0], c.failure, 0, "Tarvolin CD '96");
        }
    }
}

TEST(HelpTexts, EditorThatCannotStartGivesTheSameMessageOnce)
{
    MainWindow w;
    w.disk.writeCdFile("help.txt", "Some help\r\n");
    w.disk.writeCdFile("hexread.txt", "Hex help\r\n");
    Form1& f = startWindow(w);
    // Both files are present, so the refusal comes from the program double and not from the file
    // check. The user still reads the absent-file text, one box for each trigger.
    w.doubles.programs.succeed = false;
    item(f, "troubleshoting")->trigger();
    item(f, "hexhelp")->trigger();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 2u);
    expectBox(w.doubles.boxes.shown[0], kHelpMissing, 0, "Tarvolin CD '96");
    expectBox(w.doubles.boxes.shown[1], kHexMissing, 0, "Tarvolin CD '96");
}

TEST(HelpTexts, CdRootOfEGivesNotepadEHelpTxt)
{
    MainWindow w;
    // Takes a copy of the current map, adds E: on the CD's folder and sets it, so the drives
    // mapped before stay mapped.
    files::DriveMap map = files::driveMap();
    map.set(u'E', files::HostPath(w.disk.cd()));
    files::setDriveMap(map);
    w.disk.writeCdFile("Help.Txt", "Some help\r\n");
    Form1& f = startWindow(w, "e:\\\r\nC:\\VELMARO\\\r\n");
    item(f, "troubleshoting")->trigger();
    ASSERT_EQ(started(w).size(), 1u);
    // The map's letter is a capital and the file is Help.Txt, yet the command keeps the config's
    // lower-case e: and the program's help.txt.
    EXPECT_EQ(started(w)[0].commandLine, "notepad e:\\help.txt");
    EXPECT_TRUE(w.doubles.boxes.shown.empty());

    // Absent, the last line ends with the path that was tried.
    QFile::remove(w.disk.cd("Help.Txt"));
    item(f, "troubleshoting")->trigger();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.startsWith("Cannot open the file :help.txt\r\n"));
    EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.endsWith("\r\nthe CD-ROM under e:\\help.txt"));
    EXPECT_EQ(started(w).size(), 1u);
}

// A name that exists is not enough; the item must find a plain file before it starts the editor.
// The pipe has no writer, so a check that opened it for reading would block here instead of
// failing.
TEST(HelpTexts, APipeOrADirectoryUnderTheNameIsNoHelpText)
{
    MainWindow w;
    QDir().mkpath(w.disk.cd("hexread.txt"));
    QDir().mkpath(w.disk.cd());
    ASSERT_EQ(::mkfifo(QFile::encodeName(w.disk.cd("help.txt")).constData(), 0600), 0);
    Form1& f = startWindow(w);
    item(f, "troubleshoting")->trigger();
    item(f, "hexhelp")->trigger();
    EXPECT_TRUE(started(w).empty());
    ASSERT_EQ(w.doubles.boxes.shown.size(), 2u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, kHelpMissing);
    EXPECT_EQ(w.doubles.boxes.shown[1].prompt, kHexMissing);
}

TEST(VideoForWindows, YesStartsTheInstallerNoDoesNothing)
{
    struct Case {
        int answer;
        bool starts;
    };
    for (const Case c : {Case{platform::IDYES, true}, Case{platform::IDNO, false}}) {
        SCOPED_TRACE(c.answer);
        MainWindow w;
        Form1& f = startWindow(w);
        // Queued before trigger(), because the question is asked and answered inside that call.
        w.doubles.boxes.answers = {c.answer};
        item(f, "vfw11e")->trigger();
        ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
        expectBox(w.doubles.boxes.shown[0], kInstallQuestion, 36, "Video For Windows Install");
        if (c.starts) {
            ASSERT_EQ(started(w).size(), 1u);
            EXPECT_EQ(started(w)[0].commandLine, "D:\\vfw11e\\setup.exe");
            EXPECT_EQ(started(w)[0].windowState, -1);
        } else {
            EXPECT_TRUE(started(w).empty());
        }
    }
}

TEST(VideoForWindows, AnInstallerThatCannotStartNamesThePathTried)
{
    MainWindow w;
    ASSERT_TRUE(QDir().mkpath(w.disk.cd("Disc One")));
    Form1& f = startWindow(w, "\"D:\\Disc One\\\"\r\nC:\\VELMARO\\\r\n");
    w.doubles.programs.succeed = false;
    item(f, "vfw11e")->trigger();
    // The first box is the install question. No answer is queued, and the double's reply without
    // one lets the install go on.
    ASSERT_EQ(w.doubles.boxes.shown.size(), 2u);
    expectBox(w.doubles.boxes.shown[1],
              "Cannot start the Video For Windows installer\r\nD:\\Disc One\\vfw11e\\setup.exe", 0,
              "Tarvolin CD '96");
}

TEST(Catalog, OkStartsTheCatalogUnderTheHourglassCancelDoesNothing)
{
    {
        MainWindow w;
        Form1& f = startWindow(w);
        w.doubles.pointers.log.clear();
        item(f, "view_cat")->trigger();
        ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
        expectBox(w.doubles.boxes.shown[0], kCatalogNotice, 65, "Norvessa Catalog");
        ASSERT_EQ(started(w).size(), 1u);
        EXPECT_EQ(started(w)[0].commandLine, "D:\\catalog.exe");
        EXPECT_EQ(started(w)[0].windowState, -1);
        EXPECT_EQ(w.doubles.pointers.log, (QStringList{"screen:hourglass", "screen:default"}));
    }
    {
        MainWindow w;
        Form1& f = startWindow(w);
        w.doubles.pointers.log.clear();
        w.doubles.boxes.answers = {platform::IDCANCEL};
        item(f, "view_cat")->trigger();
        EXPECT_EQ(w.doubles.boxes.shown.size(), 1u);
        EXPECT_TRUE(started(w).empty());
        // An untouched pointer shows that the notice is answered before the hourglass goes up.
        EXPECT_TRUE(w.doubles.pointers.log.isEmpty());
    }
}

TEST(Catalog, ACatalogThatCannotStartGivesFiveLinesWithTheDefaultPointer)
{
    MainWindow w;
    Form1& f = startWindow(w);
    w.doubles.programs.succeed = false;
    std::vector<platform::Pointer> pointerAtBox;
    // Notes the pointer at the moment a box comes up, which a look after trigger() could not tell.
    // Entry 0 belongs to the notice and entry 1 to the failure, so the hourglass must be down
    // before the failure is shown.
    w.doubles.boxes.onShow = [&](const ShownBox&) {
        pointerAtBox.push_back(w.doubles.pointers.screenPointer);
    };
    item(f, "view_cat")->trigger();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 2u);
    expectBox(w.doubles.boxes.shown[1], kCatalogProblem, 0, "Tarvolin CD '96");
    EXPECT_EQ(pointerAtBox[1], platform::Pointer::Default);
    EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
}

// Here the start is accepted, trigger() returns, and failLater then reports the failure. The
// message must be the item's own, as for a start refused at once.
TEST(LateFailure, AStartThatFailsOnceUnderWayGivesTheItemsFailureMessage)
{
    const struct {
        const char* item;
        QString failure;
    } cases[] = {
        {"troubleshoting", kHelpMissing},
        {"hexhelp", kHexMissing},
        {"vfw11e", QStringLiteral("Cannot start the Video For Windows installer\r\nD:\\vfw11e\\setup.exe")},
        {"view_cat", kCatalogProblem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        MainWindow w;
        w.disk.writeCdFile("help.txt", "Some help\r\n");
        w.disk.writeCdFile("hexread.txt", "Hex help\r\n");
        Form1& f = startWindow(w);
        item(f, c.item)->trigger();
        ASSERT_EQ(started(w).size(), 1u);
        // Boxes shown before the failure: none for the two help texts, one for the installer's
        // question or the catalogue's notice. The failure adds exactly one.
        const std::size_t questions = w.doubles.boxes.shown.size();
        EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
        w.doubles.programs.failLater(0);
        ASSERT_EQ(w.doubles.boxes.shown.size(), questions + 1);
        expectBox(w.doubles.boxes.shown.back(), c.failure, 0, "Tarvolin CD '96");
        EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
    }
}

TEST(LateFailure, AFailureThatComesAfterTheWindowHasGoneShowsNothing)
{
    MainWindow w;
    w.disk.writeCdFile("help.txt", "Some help\r\n");
    Form1& f = startWindow(w);
    item(f, "troubleshoting")->trigger();
    ASSERT_EQ(started(w).size(), 1u);
    EXPECT_EQ(started(w)[0].context, &f);
    // f refers to a destroyed window from here on, so the last check uses w's doubles alone.
    w.form.reset();
    w.doubles.programs.failLater(0);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

// Presses Enter in the real message box once it is up; a box that Enter does not close is
// closed after a while, so the test fails instead of hanging.
struct EnterPresser {
    // pressWhenUp stops at the first box it finds, so one arm() adds at most one entry here; an
    // empty list means that no box came up.
    QStringList texts;
    QStringList icons;
    int closedByForce = 0;
    // Call it before the item is triggered: the real box runs its own event loop inside trigger(),
    // and this timer fires in there.
    void arm()
    {
        QTimer::singleShot(20, qApp, [this] { pressWhenUp(0); });
    }
    void pressWhenUp(int tries)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // Gives up after 250 further tries 20 ms apart, about five seconds.
            if (tries < 250)
                QTimer::singleShot(20, qApp, [this, tries] { pressWhenUp(tries + 1); });
            return;
        }
        texts << box->text();
        icons << QString::number(box->icon());
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        QPointer<QMessageBox> guard(box);
        // guard turns null when the box is destroyed. It is tested first because this object may
        // be gone as well by then, and the lambda then touches none of its members.
        QTimer::singleShot(3000, qApp, [this, guard] {
            if (guard && guard->isVisible()) {
                ++closedByForce;
                guard->done(0);
            }
        });
    }
};

TEST(RealMessageBox, EnterAnswersYesToTheInstallAndOkToTheCatalog)
{
    for (const char* name : {"vfw11e", "view_cat"}) {
        SCOPED_TRACE(name);
        MainWindow w;
        Form1& f = startWindow(w);
        // Null brings in the real message box; the double is set again as soon as trigger() is
        // over.
        platform::setMessageBoxes(nullptr);
        EnterPresser enter;
        enter.arm();
        item(f, name)->trigger();
        platform::setMessageBoxes(&w.doubles.boxes);
        EXPECT_EQ(enter.closedByForce, 0);
        ASSERT_EQ(enter.texts.size(), 1);
        // One start shows that Enter took Yes or OK, since No and Cancel start nothing.
        ASSERT_EQ(started(w).size(), 1u);
        if (QString(name) == "vfw11e") {
            EXPECT_EQ(enter.texts[0], platform::normaliseLineBreaks(kInstallQuestion));
            EXPECT_EQ(enter.icons[0], QString::number(QMessageBox::Question));
            EXPECT_EQ(started(w)[0].commandLine, "D:\\vfw11e\\setup.exe");
        } else {
            EXPECT_EQ(enter.texts[0], platform::normaliseLineBreaks(kCatalogNotice));
            EXPECT_EQ(enter.icons[0], QString::number(QMessageBox::Information));
            EXPECT_EQ(started(w)[0].commandLine, "D:\\catalog.exe");
        }
    }
}

} // namespace
