/*
 * Runs the main form on a disk written for each test and checks what its document buttons put into
 * the text box, which button looks selected and where the keyboard focus ends up. The fixture's
 * start() writes the config, the catalogue and the CD files and then opens the form, so it comes
 * first in each test. A test then picks a row, clicks or sends keys, and reads the form's widgets.
 * Message boxes and pointer changes are read back from the recording doubles in the harness.
 */
#include "dialogs/form6.h"
#include "files/text_file.h"
#include "support/main_harness.h"
#include "ui/ss_command.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);
// Compared character by character as part of the header text, so the blank at its start counts.
const QString kHeaderRule = " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";

// GoogleTest builds a new fixture for each test, so w and its records start afresh. f stays null
// until start() has run, and select() uses it unchecked.
struct Documents : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void start(const QByteArray& config = "d:\\\r\nC:\\VELMARO\\\r\n")
    {
        w.disk.writeConfig(config);
        // The rows of List1 follow this order and the tests pick them by index, 0 to 3. Put a new
        // game at the end, or select(1) to select(3) will mean other games. Tests that never call
        // select() work on Tool Game.
        w.disk.writeCatalogue({
            Game{.title = "Tool Game",
                 .overview = "tool",
                 .walkthru = "GAME1",
                 .cheats = "tc",
                 .utilities = "tool"},
            Game{.title = "Padded Tool",
                 .overview = "x",
                 .walkthru = "gone",
                 .cheats = "gone",
                 .utilities = "TOOL  "},
            Game{.title = "Empty Notes", .overview = "x", .utilities = "EMPTY"},
            Game{.title = "No Notes", .overview = "x", .utilities = "nothing"},
        });
        // The catalogue writes "tc" and "tool" where the disk has TC.txt and TOOL, so loading them
        // also needs a lookup that ignores case. No file is written for "gone" or "nothing", which
        // the failure tests rely on.
        w.disk.writeCdFile("walkthru/GAME1.txt", "Go north.\r\nTake the key.");
        w.disk.writeCdFile("Cheat/TC.txt", "IDKFA");
        w.disk.writeCdFile("utility/TOOL/velma.txt", "Saves editor\r\nfor levels");
        w.disk.writeCdFile("utility/TOOL/saved.exe", "x");
        w.disk.writeCdFile("utility/TOOL/readme.txt", "x");
        // The hidden file and the pipe are there to be left out: the copier's list must show just
        // the three regular, visible files of this directory.
        w.disk.writeCdFile("utility/TOOL/.hidden", "x");
        ::mkfifo(QFile::encodeName(w.disk.cd("utility/TOOL/pipe")).constData(), 0600);
        w.disk.writeCdFile("utility/EMPTY/velma.txt", "");
        f = &w.start();
    }
    void select(int row) { f->ui.List1->setCurrentRow(row); }
    // A selected button is blue with font3D 3, any other black with 0. Both properties are
    // checked, so a change that resets only one of them is noticed.
    void expectLook(SSCommand* b, bool selected)
    {
        EXPECT_EQ(b->foreColor(), selected ? kBlue : kBlack) << b->objectName().toStdString();
        EXPECT_EQ(b->font3D(), selected ? 3 : 0) << b->objectName().toStdString();
    }
};

TEST_F(Documents, WalkthroughAndCheatsLoadWithTheirHeadingsAndLooks)
{
    start();
    f->ui.Command3D1->click();
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    // The box holds a CR LF ahead of the file's own text.
    EXPECT_EQ(f->text6(), "\r\nGo north.\r\nTake the key.");
    expectLook(f->ui.Command3D1, true);
    expectLook(f->ui.Command3D2, false);
    // The whole log is compared, so one load must set the hourglass once and take it back once.
    EXPECT_EQ(w.doubles.pointers.log, (QStringList{"window:Form1:hourglass", "window:Form1:default"}));

    f->ui.Command3D2->click();
    EXPECT_EQ(f->ui.FXLabel3->text(), "Cheats\\Hints");
    EXPECT_EQ(f->text6(), "\r\nIDKFA");
    expectLook(f->ui.Command3D1, false);
    expectLook(f->ui.Command3D2, true);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_F(Documents, MissingDocumentSaysSoAndLeavesTheBoxEmpty)
{
    start();
    select(1);
    f->ui.Command3D1->click();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "cannot find walkthru\\gone file");
    EXPECT_EQ(w.doubles.boxes.shown[0].title, "Tarvolin CD '96");
    EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
    EXPECT_TRUE(f->text6().isEmpty());
    // The heading and the selected look change even though nothing was loaded, and the pointer
    // must return to the default on this path too.
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    expectLook(f->ui.Command3D1, true);
    EXPECT_EQ(w.doubles.pointers.window(f), platform::Pointer::Default);
    f->ui.Command3D2->click();
    // The box from the first click is still in the list, so the newest one is read with back().
    EXPECT_EQ(w.doubles.boxes.shown.back().prompt, "cannot find cheat\\gone file");
}

TEST_F(Documents, UtilityDescriptionHasItsHeader)
{
    start();
    f->ui.Command3D3->click();
    EXPECT_EQ(f->ui.FXLabel3->text(), "Utility");
    // The config says "d:" and the catalogue "tool", yet the header shows both in upper case. The
    // file's text follows the short rule directly.
    EXPECT_EQ(f->text6(),
              "\r\nThe Utility files are located on the CD-ROM under the directory : D:\\UTILITY\\TOOL\r\n" +
                  kHeaderRule + "\r\nDescription :\r\n~~~~~~~~\r\nSaves editor\r\nfor levels");
    expectLook(f->ui.Command3D3, true);
    EXPECT_TRUE(f->ui.Command3D4->isVisible());
}

TEST_F(Documents, TrailingBlanksStayInTheDescriptionPathNotInTheCopier)
{
    start();
    select(1);
    f->ui.Command3D3->click();
    // No box means velma.txt was found although the catalogue's name is "TOOL" with two blanks
    // behind it. The header keeps those blanks, while the copier's paths further down have lost
    // them.
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    EXPECT_TRUE(f->text6().contains("under the directory : D:\\UTILITY\\TOOL  \r\n"));

    QStringList shownFiles;
    QString destination;
    // The copier is modal, so the click that opens it does not return until it is closed. The
    // timer is set beforehand and fires inside the dialog's event loop, where it collects the
    // values and then rejects the dialog. The captured locals outlive it because click() is still
    // waiting.
    QTimer::singleShot(0, [&] {
        Form6* copier = f->utilityCopier();
        ASSERT_TRUE(copier && copier->isVisible() && copier->isModal());
        destination = copier->ui.Text1->text();
        for (int i = 0; i < copier->ui.File1->count(); ++i)
            shownFiles << copier->ui.File1->item(i)->text();
        copier->reject();
    });
    f->ui.Command3D4->click();
    EXPECT_EQ(common::UtilityDir, "TOOL");
    EXPECT_EQ(destination, "C:\\VELMARO\\TOOL");
    EXPECT_EQ(f->utilityCopier()->fileListPath(), "d:\\utility\\TOOL");
    EXPECT_EQ(f->utilityCopier()->fileListPattern(), "*.*");
    EXPECT_EQ(shownFiles, (QStringList{"readme.txt", "saved.exe", "velma.txt"}));
}

TEST_F(Documents, EmptyAndMissingDescriptions)
{
    start();
    select(2);
    f->ui.Command3D3->click();
    // With an empty velma.txt the text ends at the short rule, without a line break after it.
    EXPECT_TRUE(f->text6().endsWith("Description :\r\n~~~~~~~~"));
    select(3);
    f->ui.Command3D3->click();
    // Counted after both clicks, so the one box belongs to row 3 and the empty file of row 2
    // raised none.
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "cannot find utility\\nothing\\velma file");
    EXPECT_EQ(f->text6(), "The Utility Files are located on the CD in the following directory : \r\n");
    EXPECT_TRUE(f->ui.Command3D4->isVisible());
}

TEST_F(Documents, TextOverTheLimitIsRefusedWithAMessage)
{
    start();
    QFile big(w.disk.cd("walkthru/GAME1.txt"));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    // One byte past the limit.
    ASSERT_TRUE(big.resize(files::kMaxTextFileBytes + 1)); // sparse, nothing written
    big.close();
    f->ui.Command3D1->click();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "walkthru\\GAME1 file is too large to show (more than 64 MB)");
    EXPECT_TRUE(f->text6().isEmpty());
    EXPECT_EQ(w.doubles.pointers.window(f), platform::Pointer::Default);
}

TEST_F(Documents, LooksFollowClicksAndFocus)
{
    start();
    f->ui.Command3D1->setFocus();
    f->ui.Command3D1->click();
    f->ui.Command3D2->setFocus(); // a mouse click on a button focuses it first
    f->ui.Command3D2->click();
    expectLook(f->ui.Command3D1, false);
    expectLook(f->ui.Command3D2, true);
    f->ui.List1->setFocus();
    // Pending events are run first, so that anything the focus change has queued is done before
    // the look is checked.
    QApplication::processEvents();
    expectLook(f->ui.Command3D2, false);
}

TEST_F(Documents, AClickInTheDocumentBoxLeavesTheFocusWhereItWas)
{
    start();
    f->ui.Command3D1->setFocus(Qt::MouseFocusReason);
    f->ui.Command3D1->click();
    // Both parts of the box that take mouse clicks are tried. The cast gives the list one element
    // type; a QWidget* beside a QScrollBar* would not compile here.
    for (QWidget* clicked :
         {f->ui.Text6->viewport(), static_cast<QWidget*>(f->ui.Text6->verticalScrollBar())}) {
        SCOPED_TRACE(clicked->objectName().toStdString());
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(8, 20));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), f->ui.Command3D1);
        expectLook(f->ui.Command3D1, true);
        EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
        // Text1 and Text2 disable themselves when they get the focus, so finding them enabled
        // shows that the click did not send it through them.
        EXPECT_TRUE(f->ui.Text6->isEnabled());
        EXPECT_TRUE(f->ui.Text6->viewport()->isEnabled());
        EXPECT_TRUE(f->ui.Text6->verticalScrollBar()->isEnabled());
        EXPECT_TRUE(f->ui.Text2->isEnabled());
        EXPECT_TRUE(f->ui.Text1->isEnabled());
    }
}

TEST_F(Documents, ShiftTabIntoAHeadingBoxMovesTheFocusBack)
{
    start();
    f->ui.Command3D2->setFocus(Qt::TabFocusReason);
    // The heading is set to another text first, so that "Overview" at the end can only come from
    // the focus reaching List1.
    f->ui.FXLabel3->setText("Cheats\\Hints");
    f->ui.Text2->setFocus(Qt::BacktabFocusReason);
    EXPECT_FALSE(f->ui.Text2->isEnabled());
    EXPECT_TRUE(f->ui.Text6->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), f->ui.List1);
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
}

TEST_F(Documents, MenusAndMessageBoxesLeaveTheSelectedLook)
{
    start();
    f->ui.Command3D1->setFocus(Qt::MouseFocusReason);
    f->ui.Command3D1->click();
    // A menu pops up and closes.
    f->ui.List->popup(f->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    f->ui.List->close();
    QApplication::processEvents();
    expectLook(f->ui.Command3D1, true);
    // Another window (a message box, say) becomes active, then closes.
    QWidget other;
    other.show();
    // The result of the wait is dropped: where a platform does not activate windows it runs out
    // after a second, and the look must hold either way.
    other.activateWindow();
    (void)QTest::qWaitForWindowActive(&other, 1000);
    other.close();
    f->activateWindow();
    (void)QTest::qWaitForWindowActive(f, 1000);
    expectLook(f->ui.Command3D1, true);
}

TEST_F(Documents, MenuModeByKeyboardOrMouseKeepsTheSelectedLook)
{
    start();
    QMenuBar* bar = f->menuBar();
    const QPoint listTitle = bar->actionGeometry(f->ui.List->menuAction()).center();
    const auto clickWalkthrough = [&] {
        QTest::mouseClick(f->ui.Command3D1, Qt::LeftButton);
        expectLook(f->ui.Command3D1, true);
    };
    const auto focus = [] { return QApplication::focusWidget(); };
    // QTest sends a key straight to the widget it is given, so the helper picks the one a user's
    // key would reach: an open popup first, else the focus widget.
    const auto keyToFocus = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focus();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    };
    // One Escape may close only the popup and leave the bar in keyboard mode, so it is sent until
    // both are gone. The limit of three ends the loop if the menu does not let go.
    const auto leaveMenuMode = [&] {
        for (int i = 0; i < 3 && (QApplication::activePopupWidget() || focus() == bar); ++i)
            keyToFocus(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    };

    clickWalkthrough();
    keyToFocus(Qt::Key_Alt); // Alt alone: the menu bar's keyboard mode
    EXPECT_EQ(focus(), bar);
    expectLook(f->ui.Command3D1, true);
    leaveMenuMode();
    expectLook(f->ui.Command3D1, true);

    keyToFocus(Qt::Key_L, Qt::AltModifier); // Alt+L opens the List menu
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    expectLook(f->ui.Command3D1, true);
    leaveMenuMode();
    expectLook(f->ui.Command3D1, true);

    QTest::mouseClick(bar, Qt::LeftButton, {}, listTitle); // opened by the mouse ...
    QApplication::processEvents();
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    leaveMenuMode(); // ... and left with Escape
    expectLook(f->ui.Command3D1, true);
    EXPECT_EQ(focus(), f->ui.Command3D1);

    // Menu mode left for another control is a loss of focus like any other.
    keyToFocus(Qt::Key_Alt);
    EXPECT_EQ(focus(), bar);
    // The click gives List1 the focus straight from the menu bar, without a return to Command3D1,
    // and the look has to go all the same.
    QTest::mouseClick(f->ui.List1->viewport(), Qt::LeftButton, {}, f->ui.List1->entryRect(1).center());
    QApplication::processEvents();
    expectLook(f->ui.Command3D1, false);
}

TEST_F(Documents, TextBoxesTurnAwayTheFocus)
{
    start();
    f->ui.Text2->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(f->ui.Text2->isEnabled());
    f->ui.Text1->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(f->ui.Text1->isEnabled());
    f->ui.Text6->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Text6 differs from the other two: it gives the focus up but stays enabled, so it can still
    // be scrolled.
    EXPECT_FALSE(f->ui.Text6->hasFocus());
    EXPECT_TRUE(f->ui.Text6->isEnabled());
    f->ui.List1->setFocus();
    // Moving the focus on to the list does not enable the heading boxes again.
    EXPECT_FALSE(f->ui.Text1->isEnabled());
    EXPECT_FALSE(f->ui.Text2->isEnabled());
    EXPECT_TRUE(f->ui.Text6->isEnabled());
}

} // namespace
