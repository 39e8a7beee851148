/*
 * Drives the main window and its publisher picker through menu actions, keys and mouse events, and
 * checks what a user would see in both. A test writes a catalogue to a test disk, starts the
 * window, opens the picker through the fixture, then compares lists, heading, labels and the
 * position of Data1, which the first opening reads through. The picker is built once per main
 * window and afterwards hidden and shown again, so later openings are compared with the first.
 * Doubles record or supply the screen pointer, the screen size and the message box answers.
 */
#include "catalogue/data_control.h"
#include "dialogs/form4.h"
#include "support/main_harness.h"
#include "ui/ss_command.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <ostream>

// Readable failures: lists of texts print as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// A colour the button is given on purpose, so that finding kBlack after an opening proves a reset
// and not a start value.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// Publishers in table order: two that recur, a null one, and enough others that the list
// passes the thirty-seventh entry.
std::vector<Game> catalogue(int fillers = 40)
{
    // Picker rows follow this order with the null publisher left out: row 0 is "Quillon Soft",
    // rows 1 to 3 are "D'Arcy & Sons", row 4 is "Quillon Soft" again and row 5 the lower-case
    // spelling. The tests use these row numbers directly, so inserting or reordering a game shifts
    // them.
    std::vector<Game> games = {
        Game{.title = "Harbour Lights",
             .winordos = "Win",
             .overview = "harbour",
             .walkthru = "harbour",
             .publisher = "Quillon Soft"},
        Game{.title = "Zeppelin Run",
             .category = "Arcade",
             .overview = "zeppelin",
             .publisher = "D'Arcy & Sons"},
        Game{.title = "Goblin's Gold", .publisher = std::nullopt},
        Game{.title = "Pinball Ward", .category = "Arcade", .publisher = "D'Arcy & Sons"},
        Game{.title = std::nullopt, .publisher = "D'Arcy & Sons"},
        Game{.title = "Drift Mile", .publisher = "Quillon Soft"},
        // Same letters, other case: the catalogue compares text without case, as Jet does.
        Game{.title = "Arcy Again", .publisher = "d'arcy & sons"},
    };
    // Filler i lands on picker row 6 + i. With 40 fillers there are 46 rows: row 36 is "House 30"
    // and row 45, the last, is "House 39".
    for (int i = 0; i < fillers; ++i)
        games.push_back(Game{.title = QString("Filler %1").arg(i), .publisher = QString("House %1").arg(i)});
    return games;
}

// The picker's expected rows for catalogue() with the same number of fillers. Repeats stay and
// nothing is sorted, so the two functions must be changed together.
QStringList expectedPublishers(int fillers = 40)
{
    QStringList out = {"Quillon Soft",  "D'Arcy & Sons", "D'Arcy & Sons",
                       "D'Arcy & Sons", "Quillon Soft",  "d'arcy & sons"};
    for (int i = 0; i < fillers; ++i)
        out << QString("House %1").arg(i);
    return out;
}

// Keeps row order and repeats, so comparing the result checks sequence and duplicates as well as
// content.
QStringList entriesOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Looks at the screen pointer and the picker's list at the moment the picker is shown.
struct ShowProbe : QObject {
    // A reference into the fixture's doubles, so the probe must not outlive them; as a local of
    // the test body it doesn't.
    const testing_doubles::RecordingPointers& pointers;
    bool hourglassWhenShown = false;
    // Stays -1 if no picker was ever shown, which is distinct from 0, a picker shown with an empty
    // list.
    int entriesWhenShown = -1;
    explicit ShowProbe(const testing_doubles::RecordingPointers& p) : pointers(p)
    {
        // Installed on the application because the picker doesn't exist yet when the probe is
        // made. An application filter sees an event before its receiver does, so the values are
        // taken while the show is still under way.
        qApp->installEventFilter(this);
    }
    ~ShowProbe() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* picker = qobject_cast<Form4*>(o)) {
                hourglassWhenShown = pointers.screenPointer == platform::Pointer::Hourglass;
                entriesWhenShown = picker->ui.List2->count();
            }
        // Returning false passes the event on; the probe watches and must not swallow the show.
        return false;
    }
};

// Shared steps for the tests. The order is start(), then open(), then whatever is done to the
// picker; f is null until start() has run, and the other helpers use it.
struct Publisher : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;

    void start(const std::vector<Game>& games)
    {
        // The files are written before w.start(), so the window finds its configuration, catalogue
        // and the overview text of "Harbour Lights" when it starts.
        w.disk.writeConfig();
        w.disk.writeCatalogue(games);
        w.disk.writeCdFile("overview/harbour.txt", "By the sea.");
        f = &w.start();
        markDocumentButton();
        // Drops the pointer changes of start-up, so that a test sees only those of its own steps.
        w.doubles.pointers.log.clear();
    }
    // Gives the button a look that differs from the expected one in both colour and font style, so
    // that the checks for kBlack and 0 can fail if an opening doesn't reset them.
    void markDocumentButton()
    {
        f->ui.Command3D1->setForeColor(kBlue);
        f->ui.Command3D1->setFont3D(SSCommand::InsetLight);
    }
    // Opens the picker as the menu does and returns it once it is active. The picker hides when it
    // loses activation, so the wait settles window changes before a test goes on.
    Form4* open()
    {
        // The menu is the main window's, so on a desktop that window is active when it is used;
        // the offscreen platform hands nothing back when the picker hides.
        if (!f->isActiveWindow())
            activateMainWindow();
        f->ui.Publisher->trigger();
        Form4* picker = f->publisherPicker();
        if (picker) {
            // EXPECT and not ASSERT: a fatal googletest assertion returns without a value, which
            // doesn't compile in a function that returns a pointer. Callers check for null
            // themselves.
            EXPECT_TRUE(QTest::qWaitForWindowActive(picker, 2000));
        }
        QApplication::processEvents();
        return picker;
    }
    // Picks a row by mouse. The row must exist, since its item is used without a check.
    void doubleClick(Form4* picker, int row)
    {
        QListWidget* list = picker->ui.List2;
        // visualItemRect gives viewport coordinates, so a row such as 45 has to be scrolled into
        // view first or the click would fall outside the visible list.
        list->scrollToItem(list->item(row));
        QApplication::processEvents();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // What the desktop delivers: press, release, double click, release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void activateMainWindow()
    {
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f, 2000));
        QApplication::processEvents();
    }
    // A snapshot of the eight game labels, taken before and after an opening to show that moving
    // Data1 didn't reach the screen.
    QStringList labels() const
    {
        QStringList out;
        for (const QLabel* l : {f->ui.Label4, f->ui.Label5, f->ui.Label6, f->ui.Label7, f->ui.Label8,
                                f->ui.Label14, f->ui.Label15, f->ui.Label16})
            out << l->text();
        return out;
    }
};

TEST_F(Publisher, FirstOpeningBuildsTheListFromTheWholeTableUnderTheHourglass)
{
    start(catalogue());
    f->ui.Arcade->trigger(); // a subset on show: the build reads the whole table anyway
    const QStringList games = w.entries();
    const QStringList shownLabels = labels();
    // Discards anything the Arcade choice logged, so the exact comparison below covers the opening
    // alone.
    w.doubles.pointers.log.clear();
    // When the picker is shown its list is built, and the hourglass must still stand.
    ShowProbe probe(w.doubles.pointers);
    // Preconditions of a first opening: the flag is a global outside the window, and the picker
    // must not exist before it is asked for.
    ASSERT_EQ(common::PublishersLoaded, 0);
    ASSERT_EQ(f->publisherPicker(), nullptr);
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(picker->isModal());
    EXPECT_EQ(entriesOf(picker->ui.List2), expectedPublishers());
    // The thirty-seventh entry is selected, counted from 0 as row 36; six leading publishers put
    // "House 30" there.
    EXPECT_EQ(picker->ui.List2->currentRow(), 36);
    EXPECT_TRUE(picker->ui.List2->currentItem()->isSelected());
    EXPECT_EQ(picker->ui.List2->currentItem()->text(), "House 30");
    EXPECT_EQ(common::PublishersLoaded, 1);
    // The whole log is compared, so a second hourglass or a restore in the wrong order fails as
    // well.
    EXPECT_EQ(w.doubles.pointers.log, (QStringList{"screen:hourglass", "screen:default"}));
    EXPECT_EQ(f->ui.Command3D1->foreColor(), kBlack);
    EXPECT_EQ(f->ui.Command3D1->font3D(), 0);

    // Data1 holds the whole table, left past its last row; the main window shows what it showed.
    EXPECT_EQ(f->Data1->recordSource(), "tarvolin");
    EXPECT_TRUE(f->Data1->eof());
    EXPECT_EQ(labels(), shownLabels);
    EXPECT_EQ(w.entries(), games);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "Arcade Games");
    EXPECT_FALSE(f->ui.Allgame->isChecked());
    // "Harbour Lights" isn't an Arcade game, so seeing it here shows that the opening selected
    // nothing in the main window's list.
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Harbour Lights");
    EXPECT_EQ(probe.entriesWhenShown, expectedPublishers().size());
    EXPECT_TRUE(probe.hourglassWhenShown);
}

TEST_F(Publisher, SecondOpeningOnlyShowsItKeepingEntriesAndSelection)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    // Any row other than 36 would do: a rebuilt list would go back to selecting the thirty-seventh
    // entry.
    picker->ui.List2->setCurrentRow(3);
    picker->ui.Command1->click();
    EXPECT_FALSE(picker->isVisible());

    // A game selected afterwards: the second opening must not move Data1 off it.
    f->ui.List1->setCurrentRow(1);
    const QString source = f->Data1->recordSource();
    const qsizetype position = f->Data1->position();
    const QStringList shownLabels = labels();
    markDocumentButton();
    w.doubles.pointers.log.clear();
    // Counts moves, which comparing positions can't do: a Data1 that went through the table and
    // came back would end at the same position.
    QSignalSpy moves(f->Data1, &catalogue::DataControl::currentChanged);

    EXPECT_EQ(open(), picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(entriesOf(picker->ui.List2), expectedPublishers());
    EXPECT_EQ(picker->ui.List2->currentRow(), 3);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(f->Data1->recordSource(), source);
    EXPECT_EQ(f->Data1->position(), position);
    EXPECT_EQ(labels(), shownLabels);
    // No hourglass this time, as nothing is built; the pointer is still set to its default.
    EXPECT_EQ(w.doubles.pointers.log, QStringList{"screen:default"});
    EXPECT_EQ(f->ui.Command3D1->foreColor(), kBlack);
    EXPECT_EQ(f->ui.Command3D1->font3D(), 0);
}

TEST_F(Publisher, PlacedOnEveryActivation)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    // A quarter of the free width and a third of the free height. On a 1024 by 768 screen, an
    // outer size of 400 by 318 gives (624 / 4, 450 / 3), that is (156, 150). The frame is measured
    // anew at each call.
    const auto expected = [&](QSize screen) {
        const QSize outer = picker->frameGeometry().size();
        return QPoint((screen.width() - outer.width()) / 4, (screen.height() - outer.height()) / 3);
    };
    EXPECT_EQ(picker->frameGeometry().topLeft(), expected({1024, 768}));

    // Moved by the user: the next activation puts it back.
    picker->move(0, 0);
    // Sent by hand because the picker is already active, so the platform would have no activation
    // to report.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(picker, &activate);
    EXPECT_EQ(picker->frameGeometry().topLeft(), expected({1024, 768}));

    // Hidden, moved, and the screen changed: the next opening places it by the new size.
    picker->ui.Command1->click();
    picker->move(0, 0);
    // Changes the size the double reports and not the real screen; the picker has to ask again at
    // this opening to land in the right place.
    w.doubles.screen.value = QSize(1600, 1200);
    open();
    EXPECT_EQ(picker->frameGeometry().topLeft(), expected({1600, 1200}));
}

TEST_F(Publisher, HiddenOnCancelOnDeactivationAndWhenTheMainWindowIsActivated)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    const QStringList games = w.entries();
    const QString heading = f->ui.Text2->toPlainText();

    picker->ui.Command1->click();
    EXPECT_FALSE(picker->isVisible());

    // Escape is Cancel, wherever the picker's focus stands.
    for (QWidget* control :
         {static_cast<QWidget*>(picker->ui.List2), static_cast<QWidget*>(picker->ui.Command1)}) {
        open();
        ASSERT_TRUE(picker->isVisible());
        // Focus is placed explicitly, since Escape could work on the button and yet be consumed by
        // the list.
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(picker->isVisible()) << control->objectName().toStdString();
        EXPECT_EQ(w.entries(), games);
    }

    open();
    ASSERT_TRUE(picker->isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(picker, &deactivate);
    EXPECT_FALSE(picker->isVisible());

    // The user clicks the main window: it becomes active, the picker goes, nothing else changes.
    open();
    ASSERT_TRUE(picker->isVisible());
    // Row 5 differs from the row 36 of a fresh list, so finding it at the end shows that hiding
    // kept the selection.
    picker->ui.List2->setCurrentRow(5);
    activateMainWindow();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(w.entries(), games);
    EXPECT_EQ(f->ui.Text2->toPlainText(), heading);
    EXPECT_EQ(entriesOf(picker->ui.List2), expectedPublishers());
    EXPECT_EQ(f->Data1->recordSource(), "tarvolin");

    // Hidden, never closed: the next opening shows the same window with its selection.
    EXPECT_EQ(open(), picker);
    EXPECT_EQ(picker->ui.List2->currentRow(), 5);
}

TEST_F(Publisher, PickListsThatPublishersGamesWithTheApostropheQuoted)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    // Ticked without triggering: setChecked doesn't emit triggered, so the list isn't reloaded,
    // and the check further down shows that the pick itself clears the tick.
    f->ui.Allgame->setChecked(true);
    doubleClick(picker, 1);

    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(f->Data1->recordSource(), "select* from tarvolin where publisher='D''Arcy & Sons'");
    // The null title is in the result, not in the list; the other case matches too.
    EXPECT_EQ(w.entries(), (QStringList{"Zeppelin Run", "Pinball Ward", "Arcy Again"}));
    // Four rows against three entries: "Zeppelin Run", "Pinball Ward", the game without a title
    // and "Arcy Again".
    EXPECT_EQ(f->Data1->rowCount(), 4);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "Games By D'Arcy & Sons");
    EXPECT_FALSE(f->ui.Allgame->isChecked());
    EXPECT_EQ(f->ui.List1->currentRow(), 0);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Zeppelin Run");
    EXPECT_EQ(f->ui.Label4->text(), "D'Arcy & Sons");
}

TEST_F(Publisher, EnterOnTheSelectedEntryPicksItAsADoubleClickDoes)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    picker->ui.List2->setFocus();
    picker->ui.List2->setCurrentRow(1);
    QTest::keyClick(picker->ui.List2, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(f->ui.Text2->toPlainText(), "Games By D'Arcy & Sons");
    EXPECT_EQ(w.entries(), (QStringList{"Zeppelin Run", "Pinball Ward", "Arcy Again"}));
}

TEST_F(Publisher, EveryOccurrenceOfAPublisherGivesTheSameList)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    for (const auto& [rows, games] : std::vector<std::pair<std::vector<int>, QStringList>>{
             {{1, 2, 3}, {"Zeppelin Run", "Pinball Ward", "Arcy Again"}},
             {{0, 4}, {"Harbour Lights", "Drift Mile"}},
         }) {
        for (int row : rows) {
            SCOPED_TRACE(row);
            // Goes back to the full list before each pick, so that a pick that does nothing can't
            // pass on the result of the one before.
            f->ui.Allgame->trigger();
            open();
            doubleClick(picker, row);
            EXPECT_EQ(w.entries(), games);
            EXPECT_EQ(f->ui.Text2->toPlainText(), "Games By " + picker->ui.List2->item(row)->text());
            EXPECT_EQ(f->ui.Text1->toPlainText(), games.first());
        }
    }
    // A publisher beyond the first screenful, and the list is still the one built first.
    open();
    // Row 45 is "House 39", which belongs to "Filler 39" alone.
    doubleClick(picker, 45);
    EXPECT_EQ(w.entries(), QStringList{"Filler 39"});
    EXPECT_EQ(entriesOf(picker->ui.List2), expectedPublishers());
}

TEST_F(Publisher, AllGamesWorksAgainAfterAPick)
{
    start(catalogue());
    const QStringList all = w.entries();
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    doubleClick(picker, 0);
    ASSERT_EQ(w.entries(), (QStringList{"Harbour Lights", "Drift Mile"}));
    f->ui.Allgame->trigger();
    EXPECT_TRUE(f->ui.Allgame->isChecked());
    EXPECT_EQ(w.entries(), all);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "List of Games");
    EXPECT_EQ(f->Data1->recordSource(), "tarvolin");
}

TEST_F(Publisher, ShortAndEmptyListsSelectNothing)
{
    struct Case {
        const char* name;
        std::vector<Game> games;
        QStringList publishers;
    };
    std::vector<Case> cases = {
        {"fewer than 37", catalogue(3), expectedPublishers(3)},
        {"no publisher at all",
         {Game{.title = "Harbour Lights", .overview = "harbour", .publisher = std::nullopt},
          Game{.title = "Drift Mile", .publisher = std::nullopt}},
         {}},
        {"no game at all", {}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own window because a picker builds its list once. The fixture's
        // helpers work on f, which isn't started here, so the menu is triggered directly.
        MainWindow local;
        local.disk.writeConfig();
        local.disk.writeCatalogue(c.games);
        Form1& form = local.start();
        const QStringList games = local.entries();
        form.ui.Publisher->trigger();
        Form4* picker = form.publisherPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(entriesOf(picker->ui.List2), c.publishers);
        // With three fillers there are nine rows, so no row 36 exists, and the selection must stay
        // empty instead of falling on the last row.
        EXPECT_EQ(picker->ui.List2->currentRow(), -1);
        EXPECT_TRUE(picker->ui.List2->selectedItems().isEmpty());
        EXPECT_EQ(common::PublishersLoaded, 1);
        EXPECT_EQ(local.doubles.pointers.screenPointer, platform::Pointer::Default);
        EXPECT_EQ(local.entries(), games);
        picker->ui.Command1->click();
    }
}

TEST_F(Publisher, ExitClosesThePicker)
{
    start(catalogue());
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    // Queued before the exit is triggered, because the answer is needed while the trigger is still
    // running.
    w.doubles.boxes.answers = {platform::IDYES};
    f->ui.exit->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(Publisher, ScreenReadersHearAListOfPublishers)
{
    start(catalogue(3));
    Form4* picker = open();
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker->ui.List2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(list->text(QAccessible::Description).isEmpty());
    // Fatal, because the loop uses one index for both the accessible children and the list rows.
    ASSERT_EQ(list->childCount(), picker->ui.List2->count());
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::ListItem);
        EXPECT_EQ(entry->text(QAccessible::Name), picker->ui.List2->item(i)->text());
    }
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(picker->ui.Label1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), "Double-Click to Select");
}

} // namespace
