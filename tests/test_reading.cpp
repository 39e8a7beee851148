/*
 * Tests reading a document: searching its text, changing its look, scrolling, selecting and
 * copying, and reopening it where it was left. The search functions are called directly on
 * strings, while the rest drives the main window with keys and mouse events and reads back the
 * view, the clipboard, the message boxes and the settings file. That file lives at one default
 * path shared by the tests and outlasts a window, so fixtures and tests remove it to start from
 * the declared look. Where persistence is tested, a window is closed or destroyed and another one
 * started on the same file.
 */
#include "common/text_search.h"
#include "files/settings_file.h"
#include "support/main_harness.h"
#include "ui/document_view.h"
#include "ui/find_window.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using common::findIn;
using common::findWrapping;
using common::SearchDirection;
using common::SearchRequest;
using testing_support::Game;
using testing_support::MainWindow;

namespace {

// The two helpers differ in direction only. Forward takes a match that starts at the given
// position; backward takes only one that starts before it.
SearchRequest forward(const QString& needle, bool matchCase = false)
{
    return {needle, matchCase, SearchDirection::Forward};
}
SearchRequest backward(const QString& needle, bool matchCase = false)
{
    return {needle, matchCase, SearchDirection::Backward};
}

TEST(TextSearch, FindsWithinLinesForwardBackwardAndRound)
{
    const QString text = QStringLiteral("\r\nThe Red key\r\nred door\r\nREDUX\rKelvin \u212Aey");
    const struct {
        const char* what;
        SearchRequest request;
        qsizetype from;
        std::optional<qsizetype> found;
        // Chooses findWrapping over findIn. The cases that expect no match mostly set it, which
        // shows that searching all the way round finds nothing either.
        bool wrap;
    } cases[] = {
        {"first, without case", forward("red"), 0, 6, false},
        {"next after the first", forward("red"), 7, 15, false},
        {"none after the last", forward("red"), 28, std::nullopt, false},
        {"wrapping past the end", forward("red"), 28, 6, true},
        {"with case", forward("red", true), 0, 15, false},
        {"with case, upper", forward("REDUX", true), 0, 25, false},
        {"back from the end", backward("red"), text.size(), 25, false},
        {"back before the second", backward("red"), 15, 6, false},
        {"back wrapping past the start", backward("red"), 6, 25, true},
        {"no such word", forward("blue"), 0, std::nullopt, true},
        {"never across a line break", forward("key red"), 0, std::nullopt, true},
        {"a needle with a line break", forward("key\r\nred"), 0, std::nullopt, true},
        {"empty needle", forward(""), 0, std::nullopt, true},
        {"longer than the text", forward(QString(200, u'x')), 0, std::nullopt, true},
        {"letters that fold alike", forward("key"), 31, 38, false},
    };
    for (const auto& c : cases) {
        // The backward cases show the exclusive start: from 15 the match at 15 is passed over and
        // 6 is found, and from 6 nothing lies before, so the wrap ends at 25.
        const auto got = c.wrap ? findWrapping(text, c.from, c.request) : findIn(text, c.from, c.request);
        EXPECT_EQ(got, c.found) << c.what;
    }
}

TEST(TextSearch, FindsAtEveryPositionOfALongText)
{
    // The wide scan takes eight positions at a time: a match must be found wherever it lies
    // in a block, and at the very end.
    QString text(1000, u'a');
    // 7 and 8 lie on either side of a block edge, 9 and 15 to 16 do the same inside and around the
    // next, and 997 is the last place where three characters fit in 1000.
    for (qsizetype at : {0, 1, 7, 8, 9, 15, 16, 500, 997}) {
        QString t = text;
        // Three characters replace three, so the length stays 1000 and 997 remains the very end.
        t.replace(at, 3, QStringLiteral("xYz"));
        EXPECT_EQ(findIn(t, 0, forward("XyZ")), at) << at;
        EXPECT_EQ(findIn(t, 0, forward("xYz", true)), at) << at;
        EXPECT_EQ(findIn(t, 0, forward("xyz", true)), std::nullopt) << at;
        EXPECT_EQ(findIn(t, t.size(), backward("xyz")), at) << at;
    }
}

// Two games: a long text that scrolls and holds two matches, and a two-line one. start() must come
// first, since f is null until then.
struct Reading : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void start()
    {
        // Each test starts from the declared look, whatever an earlier one kept.
        QFile::remove(files::SettingsFile::defaultPath().path());
        w.disk.writeConfig();
        w.disk.writeCatalogue({
            Game{.title = "Long Guide", .overview = "guide"},
            Game{.title = "Short One", .overview = "short"},
        });
        QByteArray guide;
        for (int i = 0; i < 300; ++i)
            guide += "Line " + QByteArray::number(i) + (i == 20 || i == 250 ? " the Red Key is here" : "") +
                     "\r\n";
        w.disk.writeCdFile("overview/guide.txt", guide);
        w.disk.writeCdFile("overview/short.txt", "red\r\nkey");
        f = &w.start();
    }
    // The shortcut goes to the main window; find() relies on the find window that this creates.
    FindWindow* openFind()
    {
        QTest::keyClick(f, Qt::Key_F, Qt::ControlModifier);
        return f->findWindow();
    }
    // Return in the text box acts as the default button, so this covers the keyboard path and not
    // just the search.
    void find(const QString& word)
    {
        FindWindow* find = f->findWindow();
        find->textBox->setText(word);
        QTest::keyClick(find->textBox, Qt::Key_Return);
    }
    // Cuts the marked part out of text6() with the view's own offsets, so it also shows that the
    // two count characters alike, line breaks included.
    QString marked() const
    {
        return f->text6().mid(f->ui.Text6->selectionStart(), f->ui.Text6->selectionLength());
    }
};

TEST_F(Reading, CtrlFOpensTheFindWindow)
{
    start();
    FindWindow* find = openFind();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_TRUE(find->findNext->isDefault());
    EXPECT_EQ(find->findNext->text(), "&Find Next");
    EXPECT_EQ(find->cancel->text(), "Cancel");
    EXPECT_EQ(find->matchCase->text(), "Match &case");
    EXPECT_FALSE(find->matchCase->isChecked());

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(find->textBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), "Find what");
    QAccessibleInterface* next = QAccessible::queryAccessibleInterface(find->findNext);
    // The accessible name must come without the ampersand that marks the mnemonic in the button's
    // text.
    EXPECT_EQ(next->text(QAccessible::Name), "Find Next");
    EXPECT_TRUE(next->state().defaultButton);

    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(Reading, EnterAndF3FindTheNextMatchAndWrap)
{
    start();
    const QString value = f->text6();
    openFind();
    find("red key");
    EXPECT_EQ(marked(), "Red Key");
    const qsizetype first = f->ui.Text6->selectionStart();
    EXPECT_EQ(f->ui.Text6->lineAt(first), 21);

    QTest::keyClick(f->findWindow(), Qt::Key_F3);
    const qsizetype second = f->ui.Text6->selectionStart();
    EXPECT_GT(second, first);
    EXPECT_EQ(f->ui.Text6->lineAt(second), 251);
    // Scrolled so that the match is on screen.
    const QScrollBar* bar = f->ui.Text6->verticalScrollBar();
    // The scroll bar counts in lines, so row 251 is on screen when it lies from value() up to, but
    // not including, value() + pageStep().
    EXPECT_LE(bar->value(), 251);
    EXPECT_GT(bar->value() + bar->pageStep(), 251);

    QTest::keyClick(f, Qt::Key_F3); // from the main window as well, round to the first
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);
    // The walk so far is first, second, round to first; going back from the first has nothing
    // before it and so ends on the second again.
    QTest::keyClick(f, Qt::Key_F3, Qt::ShiftModifier); // back, round to the last
    EXPECT_EQ(f->ui.Text6->selectionStart(), second);
    QTest::keyClick(f->findWindow(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);

    EXPECT_EQ(f->text6(), value); // what printing reads is untouched
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_F(Reading, MatchCaseAndNoMatchSayCannotFind)
{
    start();
    openFind();
    // The guide contains "Red Key" only, so a lower-case search has no match once case counts. The
    // exact spelling afterwards shows that a miss doesn't stop later searches.
    f->findWindow()->matchCase->setChecked(true);
    find("red key");
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "Cannot find \"red key\"");
    EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
    EXPECT_EQ(w.doubles.boxes.shown[0].title, "Tarvolin CD '96");
    EXPECT_EQ(f->ui.Text6->selectionLength(), 0);

    find("Red Key");
    EXPECT_EQ(marked(), "Red Key");
}

TEST_F(Reading, AMatchStaysWithinALineAndANewTextClearsIt)
{
    start();
    f->ui.List1->setCurrentRow(1);
    // Confirms the leading line break, and that "red" and "key" are next to each other with
    // nothing but a line end between them.
    ASSERT_EQ(f->text6(), "\r\nred\r\nkey");
    openFind();
    find("red key");
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    find("key");
    EXPECT_EQ(marked(), "key");
    // Loads another document, in which the old offsets would mark unrelated text.
    f->ui.List1->setCurrentRow(0);
    EXPECT_EQ(f->ui.Text6->selectionLength(), 0);
}

TEST_F(Reading, TextSizeStepsWithinItsLimitsAndComesBack)
{
    start();
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 9.75);
    QTest::keyClick(f, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    // Thirty steps are more than there are sizes, so the loop runs into the limit and shows that
    // further presses stay at 36. The loop after it does the same down to 6.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 36);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 6);
    QTest::keyClick(f, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 9.75);

    // Ctrl with the wheel over the text does the same; the wheel alone scrolls.
    QWidget* area = f->ui.Text6->viewport();
    const QPoint at = area->rect().center();
    // 120 is one notch of an ordinary wheel, which makes one size step, 9.75 to 11.
    QWheelEvent up(at, area->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &up);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    QWheelEvent down(at, area->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &down);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
}

TEST_F(Reading, CtrlMSwitchesToTheFixedFaceKeepingTheSize)
{
    start();
    // Read before the switch, because it is what the second Ctrl+M has to bring back. The size is
    // raised first so that a switch that resets it to 9.75 would be noticed.
    const QString declared = f->ui.Text6->font().family();
    QTest::keyClick(f, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f->fixedFace());
    EXPECT_EQ(f->ui.Text6->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    QTest::keyClick(f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f->ui.Text6->font().family(), declared);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
}

TEST_F(Reading, CtrlKeysScrollTheTextWhereverTheFocusStands)
{
    start();
    const QScrollBar* bar = f->ui.Text6->verticalScrollBar();
    const int page = bar->pageStep();
    // Keeps the expected values apart: on a shorter text, two pages down could stop at the maximum
    // and the steps would prove nothing.
    ASSERT_GT(bar->maximum(), 3 * page);
    for (QWidget* holder : {static_cast<QWidget*>(f->ui.List1), static_cast<QWidget*>(f->ui.Command3D1)}) {
        SCOPED_TRACE(holder->objectName().toStdString());
        // A disabled widget can't take the focus, and these games have no walkthrough for the
        // button to open.
        holder->setEnabled(true);
        holder->setFocus(Qt::TabFocusReason);
        const int row = f->ui.List1->currentRow();
        const struct {
            Qt::Key key;
            int value;
        } steps[] = {
            {Qt::Key_PageDown, page}, {Qt::Key_PageDown, 2 * page}, {Qt::Key_Down, 2 * page + 1},
            {Qt::Key_Up, 2 * page},   {Qt::Key_PageUp, page},       {Qt::Key_End, bar->maximum()},
            {Qt::Key_Home, 0},
        };
        for (const auto& step : steps) {
            // Sent to whatever has the focus, as a real key press is; the check after the loop
            // shows that the focus never moved.
            QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
            EXPECT_EQ(bar->value(), step.value) << QKeySequence(step.key).toString().toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), holder);
        EXPECT_EQ(f->ui.List1->currentRow(), row) << "the list did not move";
        // The plain keys are still the focused control's own.
        if (holder == f->ui.List1) {
            QTest::keyClick(holder, Qt::Key_Down);
            EXPECT_EQ(f->ui.List1->currentRow(), row + 1);
            EXPECT_EQ(bar->value(), 0);
            // Puts the first game back, so that the next round has the long text to scroll.
            f->ui.List1->setCurrentRow(row);
        }
    }
}

TEST_F(Reading, TextSelectedWithTheMouseIsCopiedAsShownAndTheFocusStays)
{
    start();
    DocumentView* view = f->ui.Text6;
    QWidget* area = view->viewport();
    f->ui.List1->setFocus(Qt::TabFocusReason);
    // A marker text; the check at the end shows that selecting and copying didn't change this
    // label.
    f->ui.FXLabel3->setText("Walkthrough");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Known content, so a copy that does nothing can't pass on what the clipboard held earlier.
    clipboard->setText("before");
    // The text starts with a line break: row 0 is empty, "Line 0" is row 1, and so on.
    const auto at = [&](qsizetype offset) { return view->characterRect(offset).center(); };
    const qsizetype line1 = f->text6().indexOf("Line 1");
    const qsizetype line3 = f->text6().indexOf("Line 3");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view)->textInterface();

    // A drag from the start of "Line 1" to the middle of "Line 3".
    QTest::mousePress(area, Qt::LeftButton, {},
                      at(line1) - QPoint(view->characterRect(line1).width() / 2 - 1, 0));
    QTest::mouseMove(area, at(line3 + 3));
    QTest::mouseRelease(area, Qt::LeftButton, {},
                        at(line3 + 3) - QPoint(view->characterRect(line3 + 3).width() / 2 - 1, 0));
    EXPECT_EQ(view->selectedText(), "Line 1\nLine 2\nLin");
    // The offsets are used with the accessible interface's own text, so this checks that its
    // selection and its text agree, whatever text6() counts.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "Line 1\nLine 2\nLin") << "the screen reader's selection";
    QTest::keyClick(f->ui.List1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "Line 1\nLine 2\nLin");

    // Shift+click extends it; a double click takes a word; a plain click clears it.
    const qsizetype line5 = f->text6().indexOf("Line 5");
    // Half a width to the right of the centre is the right edge of the "5", so the selection takes
    // that character in. The start stays where the drag began.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier,
                      at(line5 + 5) + QPoint(view->characterRect(line5 + 5).width() / 2, 0));
    EXPECT_EQ(view->selectedText(), "Line 1\nLine 2\nLine 3\nLine 4\nLine 5");
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(line5 + 1));
    EXPECT_EQ(view->selectedText(), "Line");
    QTest::mouseClick(area, Qt::LeftButton, {}, at(line5 + 1));
    EXPECT_EQ(view->selectionLength(), 0);

    // Held past the bottom edge, the drag scrolls on and the selection grows with it.
    QTest::mousePress(area, Qt::LeftButton, {}, at(line1));
    // Ten pixels below the view, with the button still down. No further move is sent, so the
    // scrolling awaited next has to carry on by itself.
    QTest::mouseMove(area, QPoint(20, area->height() + 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->verticalScrollBar()->value() >= 3; }, 2000));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(20, area->height() + 10));
    const int scrolled = view->verticalScrollBar()->value();
    // Time enough for a scroll that was still running to show up as a changed value.
    QTest::qWait(120);
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled) << "it stops with the button";
    EXPECT_GT(view->lineAt(view->selectionStart() + view->selectionLength()), view->lineAt(line1) + 3);
    // Back to the top, because the position of line1 on the screen is needed for the click.
    view->verticalScrollBar()->setValue(0);
    QTest::mouseClick(area, Qt::LeftButton, {}, at(line1));
    ASSERT_EQ(view->selectionLength(), 0);

    // With nothing selected Ctrl+C is the focused control's: the list copies its entry.
    QTest::keyClick(f->ui.List1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "Long Guide");

    // Select All from the keyboard, then Copy: the whole text, one '\n' per line end.
    QTest::keyClick(f->ui.List1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f->ui.List1, Qt::Key_C, Qt::ControlModifier);
    QString shown = f->text6();
    // The copy uses \n where the document has \r\n, so the expected text is converted before the
    // comparison.
    shown.replace("\r\n", "\n");
    EXPECT_EQ(clipboard->text(), shown);
    EXPECT_TRUE(f->ui.List1->hasFocus());
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    EXPECT_EQ(f->ui.List1->currentRow(), 0);
}

TEST_F(Reading, TheDocumentsContextMenuOffersTheReadingKeys)
{
    start();
    f->ui.Command3D1->setEnabled(true);
    f->ui.Command3D1->setFocus(Qt::TabFocusReason);
    QWidget* area = f->ui.Text6->viewport();
    QMenu* menu = nullptr;
    const auto openMenu = [&] {
        // The position is given twice, in the viewport's coordinates and in the screen's, as a
        // context menu event carries both.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(30, 30), area->mapToGlobal(QPoint(30, 30)));
        // Queued before the event is sent, because the menu runs inside sendEvent. The lambda
        // fires while it is open, checks the entries and chooses one, which lets sendEvent return.
        QTimer::singleShot(0, [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QStringList items;
            for (QAction* a : menu->actions())
                items << (a->isSeparator()
                              ? QStringLiteral("-")
                              : a->text() + u'\t' + a->shortcut().toString(QKeySequence::NativeText));
            EXPECT_EQ(items, QStringList({"&Copy\tCtrl+C", "Select &All\tCtrl+A", "-", "&Find...\tCtrl+F",
                                          "Find in All &Games...\tCtrl+Shift+F", "-", "&Larger Text\tCtrl++",
                                          "&Smaller Text\tCtrl+-", "&Normal Size\tCtrl+0",
                                          "Fi&xed-Width Face\tCtrl+M"}));
            EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "nothing is selected to copy";
            EXPECT_TRUE(menu->actions().back()->isCheckable());
            // Chosen with the mouse, as a reader would.
            QAction* larger = menu->actions()[6];
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(larger).center());
        });
        QApplication::sendEvent(area, &e);
    };
    openMenu();
    // Only compared with null: the pointer tells that a popup was found, and the menu itself may
    // be gone by now.
    ASSERT_NE(menu, nullptr) << "no menu came up";
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    // The window's focus stayed on the button (the offscreen platform leaves no window active
    // once a popup closes: the window is made active again, as a desktop does).
    EXPECT_EQ(f->focusWidget(), f->ui.Command3D1);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f, 1000));
    EXPECT_EQ(QApplication::focusWidget(), f->ui.Command3D1);
    QTest::keyClick(f->ui.Command3D1, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f->readingActions().fixedFace->isChecked());
}

TEST(ReadingSettings, KeptBetweenRunsAndWrittenOnlyOnAChange)
{
    const QString path = files::SettingsFile::defaultPath().path();
    QFile::remove(path);
    {
        // The inner block ends the first run by destroying its window, so the second can only know
        // the look from the file.
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        w.start();
        EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the user changes the look";
        QTest::keyClick(w.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        // The file exists while the first run is still going, so the look is saved on the change
        // and not just at exit.
        EXPECT_TRUE(QFile::exists(path));
    }
    {
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        Form1& f = w.start();
        EXPECT_DOUBLE_EQ(f.ui.Text6->font().pointSizeF(), 11);
        EXPECT_TRUE(f.fixedFace());
    }
    QFile::remove(path);
}

TEST(ReadingSettings, ADamagedOrForeignFileMeansTheDeclaredLook)
{
    const QString path = files::SettingsFile::defaultPath().path();
    // Makes the parent directory, without which neither a file nor a pipe could be created at this
    // path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [&] { testing_support::writeFile(path, QByteArray("\x00\xff[[[=\n\x01", 8)); }},
        {"values out of range",
         [&] { testing_support::writeFile(path, "[Text6]\npointSize=500\nfixedWidth=maybe\n"); }},
        {"not a number", [&] { testing_support::writeFile(path, "[Text6]\npointSize=big\n"); }},
        {"a directory", [&] { QDir().mkpath(path); }},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
    };
    for (const auto& c : cases) {
        // Two calls because the case before may have left a file, a pipe or a directory: remove()
        // handles the first two, rmdir() the last.
        QFile::remove(path);
        QDir().rmdir(path);
        c.make();
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        Form1& f = w.start();
        EXPECT_DOUBLE_EQ(f.ui.Text6->font().pointSizeF(), 9.75) << c.what;
        EXPECT_FALSE(f.fixedFace()) << c.what;
    }
    QFile::remove(path);
    QDir().rmdir(path);
}

// ---- reopening each document where the reader left it --------------------------------------

QByteArray lines(const char* what, int count)
{
    // Every line ends in \r\n and carries its number, so another count gives another file size,
    // which one test uses to make a file look changed.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += what + QByteArray(" line ") + QByteArray::number(i) + "\r\n";
    return out;
}

// Six long documents on one CD, shared by two games, each with more lines than any position the
// tests scroll to. The settings file is removed before and after, since places kept by one test
// would move the documents of the next.
struct Resume : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void SetUp() override
    {
        QFile::remove(files::SettingsFile::defaultPath().path());
        w.disk.writeConfig();
        w.disk.writeCatalogue({
            Game{.title = "First", .overview = "one", .walkthru = "w1", .cheats = "c1", .utilities = "tool"},
            Game{.title = "Second", .overview = "two", .walkthru = "w2"},
        });
        w.disk.writeCdFile("overview/one.txt", lines("overview", 200));
        w.disk.writeCdFile("overview/two.txt", lines("second", 200));
        w.disk.writeCdFile("walkthru/w1.txt", lines("walkthrough", 400));
        w.disk.writeCdFile("walkthru/w2.txt", lines("other", 400));
        w.disk.writeCdFile("cheat/c1.txt", lines("cheat", 300));
        w.disk.writeCdFile("utility/tool/velma.txt", lines("tool", 300));
    }
    void TearDown() override { QFile::remove(files::SettingsFile::defaultPath().path()); }
    // A new run of the program on the same CD.
    void restart()
    {
        // Closing first gives the running window the chance to save the place of the document it
        // is showing. On the first call there is no window yet.
        if (w.form)
            w.form->close();
        f = &w.start();
    }
    int top() const { return f->ui.Text6->firstVisibleLine(); }
    void scrollTo(int line) { f->ui.Text6->verticalScrollBar()->setValue(line); }
    // A real click on the entry, so the row has to be visible in the list.
    void choose(int row)
    {
        GameList* list = f->ui.List1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(row).center());
    }
};

TEST_F(Resume, EachDocumentReopensWhereItWasLeftInThisRunAndTheNext)
{
    restart();
    ASSERT_EQ(top(), 0);
    // Each document gets its own number, 40, 150, 77, 90 and later 12, so a place stored under the
    // wrong document shows up as a wrong line.
    scrollTo(40); // the first overview
    f->ui.Command3D1->click(); // its walkthrough
    EXPECT_EQ(top(), 0);
    scrollTo(150);
    f->ui.Command3D2->click();
    EXPECT_EQ(top(), 0);
    scrollTo(77);
    f->ui.Command3D3->click(); // the utility text, under its header
    scrollTo(90);
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 150);
    f->ui.Command3D2->click();
    EXPECT_EQ(top(), 77);
    choose(1);
    EXPECT_EQ(top(), 0) << "another game's overview opens at its top";
    scrollTo(12);
    choose(0);
    EXPECT_EQ(top(), 40);
    // Going back to the top removes the place of 40, which is why this overview opens at 0 after
    // the restart and has no entry in the file.
    scrollTo(0); // left at the top: nothing to keep
    f->ui.Command3D3->click();
    EXPECT_EQ(top(), 90);

    restart();
    EXPECT_EQ(f->ui.Text1->toPlainText(), "First");
    EXPECT_EQ(top(), 0) << "start-up shows the first overview at its top";
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 150);
    f->ui.Command3D3->click();
    EXPECT_EQ(top(), 90);
    choose(1);
    EXPECT_EQ(top(), 12);
    choose(0);
    EXPECT_EQ(top(), 0);
    // Places are kept under the document's CD path in upper case, although the disk file is
    // written in lower case.
    EXPECT_FALSE(
        files::SettingsFile::load(files::SettingsFile::defaultPath()).value("Places/D:\\OVERVIEW\\ONE.TXT"))
        << "a document left at its top keeps no place";
}

TEST_F(Resume, AChangedFileOpensAtTheTop)
{
    restart();
    f->ui.Command3D1->click();
    scrollTo(150);
    f->ui.Command3D2->click();
    scrollTo(80);
    // Leaves the cheat text, so both places are stored before the files behind them change.
    choose(1);
    // Another size; the same size at another time.
    w.disk.writeCdFile("walkthru/w1.txt", lines("walkthrough", 401));
    QFile cheats(w.disk.cd("cheat/c1.txt"));
    // setFileTime works on an open file only. The content is left alone, so the size stays the
    // same and only the time moves, by 60 seconds.
    ASSERT_TRUE(cheats.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cheats.setFileTime(cheats.fileTime(QFileDevice::FileModificationTime).addSecs(60),
                                   QFileDevice::FileModificationTime));
    cheats.close();
    choose(0);
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 0);
    f->ui.Command3D2->click();
    EXPECT_EQ(top(), 0);
}

TEST_F(Resume, AThousandPlacesAtMostTheOldestDroppedAndDamagedEntriesIgnored)
{
    const QString path = files::SettingsFile::defaultPath().path();
    // What another run left: a thousand places (the first the oldest) and entries that do not
    // read as places, one of them for this walkthrough.
    QByteArray kept = "[Places]\n";
    // The fourth number grows with i, from 1000 to 1999, which makes OLD0 the oldest.
    for (int i = 0; i < 1000; ++i)
        kept += "D:\\WALKTHRU\\OLD" + QByteArray::number(i) + ".TXT=5 100 100 " +
                QByteArray::number(1000 + i) + "\n";
    const char* damaged[] = {"12", "12 1 2", "-1 5 5 5", "x y z w", "1 2 3 4 5", ""};
    // The six bad values share one key, so they count as a single entry of the group.
    for (const char* d : damaged)
        kept += QByteArray("D:\\CHEAT\\C1.TXT=") + d + "\n";
    kept += "D:\\WALKTHRU\\W1.TXT=40 7 7\n";
    kept += "[Text6]\npointSize=14\n";
    testing_support::writeFile(path, kept);

    restart();
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 14);
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 0) << "a damaged entry is no place";
    scrollTo(60);
    // Leaving the walkthrough stores its place at 60, and the file is read below while this run is
    // still going.
    f->ui.Command3D2->click();
    EXPECT_EQ(top(), 0);

    const auto settings = files::SettingsFile::load(files::HostPath(path));
    const auto places = settings.group("Places");
    // The file began with 1000 old places and two damaged entries. Storing W1.TXT makes it a
    // proper place, the 1001st, so OLD0 goes. That leaves 999 old ones, W1.TXT and the damaged
    // C1.TXT: 1001 entries.
    EXPECT_EQ(places.size(), 1001u) << "a thousand places and the damaged entry, left as it was";
    EXPECT_EQ(settings.value("Places/D:\\CHEAT\\C1.TXT"), "");
    EXPECT_FALSE(settings.value("Places/D:\\WALKTHRU\\OLD0.TXT")) << "the oldest went";
    EXPECT_TRUE(settings.value("Places/D:\\WALKTHRU\\OLD1.TXT"));
    EXPECT_TRUE(settings.value("Places/D:\\WALKTHRU\\W1.TXT"));
    EXPECT_EQ(settings.value("Text6/pointSize"), "14");
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 60);
}

TEST_F(Resume, TwoRunsAtOnceKeepEachOthersChanges)
{
    // Both start from the same file; each saves only what it changed.
    restart();
    // Created before the first window changes anything, so what it read at start is out of date by
    // the time it saves.
    Form1 other;
    for (int i = 0; i < 3; ++i) // 9.75, 11, 12, 14
        QTest::keyClick(f, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 14);
    f->ui.Command3D1->click();
    scrollTo(150);
    f->ui.Command3D2->click(); // this run's place, saved as it leaves the walkthrough
    other.show();
    other.activateWindow();
    // The window has to be active for its shortcut to work, as the other one had the activation
    // until now.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 1000));
    QTest::keyClick(&other, Qt::Key_M, Qt::ControlModifier);
    other.setText6("nothing of the CD");
    other.close();

    const auto settings = files::SettingsFile::load(files::SettingsFile::defaultPath());
    EXPECT_EQ(settings.value("Text6/pointSize"), "14");
    EXPECT_EQ(settings.value("Text6/fixedWidth"), "true");
    restart();
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 14);
    EXPECT_TRUE(f->fixedFace());
    f->ui.Command3D1->click();
    EXPECT_EQ(top(), 150);
}

} // namespace
