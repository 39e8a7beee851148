/*
 * Drives the main form as a user would and checks what it shows for the selected game: the title
 * in Text1, the text in text6 and the heading in FXLabel3. The fixture writes a configuration, a
 * catalogue and the overview files to a test disk, then starts the form on them. Each test selects
 * an entry, sends clicks, keys or focus changes, and reads the widgets back. Much of it turns on
 * one distinction: the user moving into the list resets the heading to "Overview", while focus
 * that merely returns there leaves the heading alone.
 */
#include "catalogue/data_control.h"
#include "support/main_harness.h"
#include "support/modal_dialog.h"
#include "ui/ss_command.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// The form belongs to w, and f is just a pointer to what start() returned, so f is valid from the
// end of SetUp for as long as w lives.
struct RecordView : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void SetUp() override
    {
        w.disk.writeConfig();
        // Order matters: tests click entryRect(0) and entryRect(1) and expect "Three Lines" and
        // "Zero Bytes", so new games belong after these two.
        w.disk.writeCatalogue({
            Game{.title = "Three Lines",
                 .overview = "three",
                 .walkthru = "GAME1",
                 .cheats = "c1",
                 .utilities = "tool"},
            Game{.title = "Zero Bytes", .overview = "zero"},
            Game{.title = "No Overview", .overview = ""},
            Game{.title = "Padded", .overview = "padded   ", .walkthru = "", .cheats = "x"},
            Game{.title = "Velma's Revenge", .overview = "velma", .publisher = "D'Arcy & Sons"},
            Game{.title = "Twin", .overview = "twin1", .walkthru = "w"},
            Game{.title = "Twin", .overview = "twin2"},
            Game{.title = "Shouting", .overview = "shout"},
            Game{.title = "Lost Overview", .overview = "nofile"},
        });
        // The final line break is there to be dropped: the expected text is "\r\na\r\nb\r\nc",
        // with a break added in front and none at the end.
        w.disk.writeCdFile("overview/three.txt", "a\r\nb\r\nc\r\n");
        // An empty file is not a missing one: it shows as "", without the leading break and
        // without the "Sorry" text.
        w.disk.writeCdFile("overview/zero.txt", "");
        // The record says "padded" with three trailing blanks, so this file is found only if they
        // are ignored.
        w.disk.writeCdFile("overview/padded.txt", "padded text");
        // Windows-1252 bytes: E9 is é and 80 is €. Latin-1 has a control character at 80, so the
        // euro tells the two encodings apart. The blank before the 5 also ends the hex escape.
        w.disk.writeCdFile("overview/velma.txt", "caf\xe9 \x80 5");
        w.disk.writeCdFile("overview/twin1.txt", "first twin");
        w.disk.writeCdFile("overview/twin2.txt", "second twin");
        // The record asks for "shout" in lower case. "nofile" gets no file at all, which gives the
        // missing case.
        w.disk.writeCdFile("overview/SHOUT.TXT", "found without case");
        f = &w.start();
    }
    // Picks the nth entry with this title, counting from 0. nth drops only on a match, because &&
    // skips the decrement otherwise: select("Twin", 1) passes row 5 with nth at 1 and stops at row
    // 6 with nth at 0.
    void select(const QString& title, int nth = 0)
    {
        for (int i = 0; i < f->ui.List1->count(); ++i)
            if (f->ui.List1->text(i) == title && nth-- == 0) {
                f->ui.List1->setCurrentRow(i);
                return;
            }
        // FAIL returns from this helper alone; the calling test carries on with the previous
        // selection and is reported as failed.
        FAIL() << "no entry " << title.toStdString();
    }
};

TEST_F(RecordView, ShowsTheOverviewByTheAssemblyRule)
{
    const struct {
        const char* title;
        QString text6;
    } cases[] = {
        {"Three Lines", "\r\na\r\nb\r\nc"},
        {"Zero Bytes", ""},
        {"No Overview", "\r\nSorry, no overview available."},
        {"Padded", "\r\npadded text"},
        {"Velma's Revenge", QString::fromUtf8("\r\ncafé € 5")},
        {"Shouting", "\r\nfound without case"},
        {"Lost Overview", "\r\nSorry, no overview available."},
    };
    for (const auto& c : cases) {
        select(c.title);
        EXPECT_EQ(f->ui.Text1->toPlainText(), c.title);
        EXPECT_EQ(f->text6(), c.text6) << c.title;
    }
    // An overview that cannot be found is told in the text itself, not in a message box as a
    // missing walkthrough is.
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    select("Velma's Revenge");
    EXPECT_EQ(f->ui.Label4->text(), "D'Arcy & Sons");
}

TEST_F(RecordView, EqualTitlesBothShowTheFirstRecord)
{
    // The second Twin has overview "twin2" and no walkthrough. Seeing the first twin's text and an
    // enabled walkthrough button shows that both come from the first record.
    select("Twin", 1);
    EXPECT_EQ(f->text6(), "\r\nfirst twin");
    EXPECT_TRUE(f->ui.Command3D1->isEnabled());
}

TEST_F(RecordView, ButtonsFollowTheRecordNotTheFiles)
{
    // None of the walkthrough, cheat or utility files named by this record was written to the
    // disk, yet the three buttons are enabled.
    select("Three Lines");
    EXPECT_TRUE(f->ui.Command3D1->isEnabled());
    EXPECT_TRUE(f->ui.Command3D2->isEnabled());
    EXPECT_TRUE(f->ui.Command3D3->isEnabled());
    select("Padded");
    EXPECT_FALSE(f->ui.Command3D1->isEnabled());
    EXPECT_TRUE(f->ui.Command3D2->isEnabled());
    EXPECT_FALSE(f->ui.Command3D3->isEnabled());
    // Forced visible first, so that finding it hidden afterwards is the work of the selection.
    f->ui.Command3D4->setVisible(true);
    select("Zero Bytes");
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
}

TEST_F(RecordView, ListFocusResetsTheHeadingButKeepsTheText)
{
    select("Three Lines");
    f->ui.Command3D1->click();
    const QString walkthroughShown = f->text6();
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    // The list must gain the focus for real: Qt sends no focus event to a widget that already has
    // it, so the focus is parked on the button first.
    f->ui.Command3D1->setFocus();
    f->ui.List1->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    EXPECT_EQ(f->text6(), walkthroughShown);
}

TEST_F(RecordView, ClickingTheSelectedEntryShowsItsOverviewAgain)
{
    select("Three Lines");
    f->ui.Command3D1->click(); // the walkthrough file is missing: a box, then an empty text
    f->ui.Command3D1->setFocus();
    GameList* list = f->ui.List1;
    // Row 0 is already the current one, so no row change can bring the overview back; the click
    // itself has to. Item views take mouse events on their viewport, in its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(0).center());
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    EXPECT_EQ(f->text6(), "\r\na\r\nb\r\nc");
}

TEST_F(RecordView, TheListGainingTheFocusWithNothingSelectedShowsNoGame)
{
    // Leaves a known title on the form, so the test can tell that refilling the list and focusing
    // it loads no other game.
    select("Zero Bytes");
    f->ui.Arcade->trigger(); // no game of that category here: nothing selected
    f->ui.Action->trigger(); // every game: the list is full again, nothing selected
    ASSERT_EQ(f->ui.List1->currentRow(), -1);
    f->ui.List1->clearFocus();
    ASSERT_FALSE(f->ui.List1->hasFocus());
    f->ui.List1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(f->ui.List1->hasFocus());
    QApplication::processEvents();
    // Asks for the selection, not the current row, since a Qt item view may make its first entry
    // current on gaining the focus without selecting it.
    EXPECT_FALSE(f->ui.List1->selectionModel()->hasSelection());
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zero Bytes");
    EXPECT_EQ(f->text6(), "");
}

TEST_F(RecordView, TheSelectionOnlyMovesAndOnlyTheLeftButtonAndKeysMoveIt)
{
    GameList* list = f->ui.List1;
    select("Three Lines");
    list->setFocus(Qt::TabFocusReason);
    const auto expectStill = [&](const char* what) {
        SCOPED_TRACE(what);
        // The size is asserted because the next line takes element 0. A failed ASSERT leaves just
        // this lambda, and SCOPED_TRACE names the step that was at fault.
        ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
        EXPECT_EQ(list->selectionModel()->selectedIndexes()[0].data().toString(), "Three Lines");
        EXPECT_EQ(f->ui.Text1->toPlainText(), "Three Lines");
        EXPECT_EQ(f->text6(), "\r\na\r\nb\r\nc");
    };
    const QPoint selected = list->entryRect(0).center();
    const QPoint other = list->entryRect(1).center();
    // In Qt item views Ctrl+click and Ctrl+Space normally toggle an entry, which would leave the
    // list with nothing selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    expectStill("ctrl+click on the selected entry");
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    expectStill("ctrl+space on the selected entry");
    // A point 20 pixels under the last entry. If the viewport is too short to hold it, the step is
    // skipped, as there is no empty space to click.
    const QPoint below(selected.x(), list->entryRect(list->count() - 1).bottom() + 20);
    if (list->viewport()->rect().contains(below)) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        expectStill("click below the entries");
    }
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(list->viewport(), button, {}, other);
        expectStill(button == Qt::RightButton ? "right click" : "middle click");
        QTest::mouseDClick(list->viewport(), button, {}, other);
        expectStill("double click, not the left button");
    }
    // The left button and the keys still move it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, other);
    // Ctrl changes nothing for the left button on another entry: the selection moves there, and no
    // second entry is added.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zero Bytes");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Three Lines");
}

TEST_F(RecordView, MouseClickOnTheListFocusesFirstThenShowsTheGame)
{
    // Focus and heading both start elsewhere, so this one click has to cause the focus gain and
    // the change of row.
    f->ui.Command3D2->setFocus();
    f->ui.FXLabel3->setText("Cheats\\Hints");
    GameList* list = f->ui.List1;
    const QRect r = list->entryRect(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zero Bytes");
}

TEST_F(RecordView, FocusThatComesBackToTheListIsNoNewGain)
{
    select("Three Lines");
    GameList* list = f->ui.List1;
    list->setFocus(Qt::TabFocusReason);
    // Pressed as a screen reader presses it: the focus stays in the list.
    f->ui.Command3D1->click();
    ASSERT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    ASSERT_TRUE(list->hasFocus());
    // Window activation arrives asynchronously, hence the wait of up to a second. Its result is
    // ignored because the focus check after each case would fail anyway.
    const auto activateAgain = [this] {
        f->activateWindow();
        (void)QTest::qWaitForWindowActive(f, 1000);
        QApplication::processEvents();
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } returns[] = {
        {"a menu pops up and closes",
         [&] {
             // popup() returns at once, unlike exec(), so the menu can be closed from the next
             // lines.
             f->ui.List->popup(f->mapToGlobal(QPoint(40, 40)));
             QApplication::processEvents();
             f->ui.List->close();
         }},
        {"menu mode by Alt, left with Escape",
         [&] {
             QTest::keyClick(list, Qt::Key_Alt);
             QApplication::processEvents();
             ASSERT_EQ(QApplication::focusWidget(), f->menuBar());
             QTest::keyClick(f->menuBar(), Qt::Key_Escape);
         }},
        {"another window becomes active and closes",
         [&] {
             QWidget other;
             other.show();
             other.activateWindow();
             (void)QTest::qWaitForWindowActive(&other, 1000);
             other.close();
             activateAgain();
         }},
        {"a modal dialog closes",
         [&] {
             QDialog dialog(f);
             // exec() blocks until the dialog ends, so the code that rejects it is handed over
             // beforehand to run while it is open.
             testing_support::whileOpen<QDialog>([&] { return &dialog; }, [](QDialog& d) { d.reject(); },
                                                 [&] { dialog.exec(); });
             activateAgain();
         }},
    };
    for (const auto& r : returns) {
        SCOPED_TRACE(r.what);
        r.act();
        QApplication::processEvents();
        EXPECT_TRUE(list->hasFocus());
        // "Walkthrough" is the witness: had the return been taken for a new gain, the heading
        // would read "Overview".
        EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    }
    // A key the list does not move by leaves it so; the first one that shows another game in
    // it is the user taking the list, and the heading follows that game.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zero Bytes");
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    // Back to row 0, whose record has cheats. That keeps Command3D2 enabled, and the Tab in the
    // first case below needs it as a stop.
    QTest::keyClick(list, Qt::Key_Up);

    // The user moving the focus into the list is a gain: Tab, Shift+Tab and a click.
    const struct {
        const char* what;
        std::function<void()> act;
    } gains[] = {
        {"Shift+Tab back from the next button",
         [&] {
             QTest::keyClick(list, Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), f->ui.Command3D2);
             QTest::keyClick(f->ui.Command3D2, Qt::Key_Tab, Qt::ShiftModifier);
         }},
        {"a click from the button",
         [&] {
             f->ui.Command3D1->setFocus(Qt::TabFocusReason);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(1).center());
         }},
    };
    for (const auto& g : gains) {
        SCOPED_TRACE(g.what);
        // Set by hand before each case, because the case before it has left "Overview" there and
        // would hide a missing reset.
        f->ui.FXLabel3->setText("Walkthrough");
        g.act();
        QApplication::processEvents();
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    }
}

TEST_F(RecordView, TheHeadingStaysOverTheUtilityTextWhenTheCopierCloses)
{
    select("Three Lines");
    f->ui.Command3D3->click();
    ASSERT_TRUE(f->ui.Command3D4->isVisible());
    // The button holds the focus when it gets hidden, so Qt has to pass the focus on to another
    // widget.
    f->ui.Command3D4->setFocus(Qt::TabFocusReason);
    testing_support::whileOpen<Form6>([this] { return f->utilityCopier(); },
                                      [](Form6& copier) { copier.ui.Command1->click(); },
                                      [this] { f->ui.Command3D4->click(); });
    // QApplication::focusWidget() is null while no window of the program is active, so the form is
    // made active again before the focus is checked.
    f->activateWindow();
    (void)QTest::qWaitForWindowActive(f, 1000);
    QApplication::processEvents();
    // The hidden button's focus went on to the list, which the user did not move it to.
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f->ui.List1);
    EXPECT_EQ(f->ui.FXLabel3->text(), "Utility");
    // A click on another game in the list shows its overview under "Overview".
    GameList* list = f->ui.List1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(1).center());
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zero Bytes");
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
}

} // namespace
