// What a screen reader finds in every window, through Qt's accessibility as AT-SPI reads it:
// roles, names, descriptions, the text of the document box and the events that tell of changes;
// and that the catalogue's values fit the controls that show them.
#include "catalogue/data_control.h"
#include "platform/message_box.h"
#include "support/main_harness.h"
#include "ui/application_setup.h"
#include "ui/document_view.h"
#include "ui/find_window.h"
#include "ui/form1_window.h"
#include "ui/form2_window.h"
#include "ui/form3_window.h"
#include "ui/form4_window.h"
#include "ui/form5_window.h"
#include "ui/form6_window.h"
#include "ui/gauge.h"
#include "ui/ss_command.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// ---- the events a screen reader would be sent -----------------------------------------------

struct Heard {
    QAccessible::Event type;
    // Borrowed: an entry does not keep its object alive, so follow the pointer only while the
    // window that sent the event still exists.
    QObject* object;
    QString removed; // text events
    QString inserted;
    // Stays -1 for events that carry no place in a text. For a selection change it holds the start
    // of the selection, and value holds the end.
    int position = -1;
    QVariant value; // value changes
};

// Qt's update handler is a plain function with no context argument, so the place to record into
// has to be a global. Null means that no Listener is alive.
std::vector<Heard>* gHeard = nullptr;

// Copies what the tests need out of the event, since the event belongs to whoever sent it. The
// type decides which subclass the cast may name; a new case must pair the two correctly, because
// static_cast does not check.
void recordEvent(QAccessibleEvent* e)
{
    if (!gHeard)
        return;
    Heard h{e->type(), e->object(), {}, {}, -1, {}};
    switch (e->type()) {
    case QAccessible::TextInserted: {
        auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
        h.inserted = t->textInserted();
        h.position = t->changePosition();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* t = static_cast<QAccessibleTextRemoveEvent*>(e);
        h.removed = t->textRemoved();
        h.position = t->changePosition();
        break;
    }
    // One update carries both halves of a replacement: "\nfirst" giving way to "\nsecond\ntext"
    // arrives as a single entry with removed and inserted both filled.
    case QAccessible::TextUpdated: {
        auto* t = static_cast<QAccessibleTextUpdateEvent*>(e);
        h.removed = t->textRemoved();
        h.inserted = t->textInserted();
        h.position = t->changePosition();
        break;
    }
    case QAccessible::TextSelectionChanged: {
        auto* t = static_cast<QAccessibleTextSelectionEvent*>(e);
        h.position = t->selectionStart();
        h.value = t->selectionEnd();
        break;
    }
    case QAccessible::ValueChanged: h.value = static_cast<QAccessibleValueChangeEvent*>(e)->value(); break;
    default: break;
    }
    gHeard->push_back(h);
}

// Turns the platform's accessibility on, as an assistive technology on the bus does, and
// collects what would go out to it.
class Listener {
public:
    // The handler and gHeard are process-wide, so only one Listener may live at a time: the
    // destructor of a second would also silence the first. Create it before the action whose
    // events matter, as nothing earlier is recorded.
    Listener()
    {
        // A platform plugin may offer no accessibility object, hence the null check.
        if (QPlatformAccessibility* a = QGuiApplicationPrivate::platformIntegration()->accessibility())
            a->setActive(true);
        QAccessible::installUpdateHandler(recordEvent);
        gHeard = &heard;
    }
    ~Listener()
    {
        // Cleared before the handler is removed and before heard is destroyed, so an event in
        // between finds null and is dropped by recordEvent.
        gHeard = nullptr;
        QAccessible::installUpdateHandler(nullptr);
    }
    // Returns copies in order of arrival, so the result stays valid when heard grows or is cleared
    // afterwards.
    std::vector<Heard> of(const QObject* o, QAccessible::Event type) const
    {
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.object == o && h.type == type)
                out.push_back(h);
        return out;
    }
    // Open to the tests, which clear it between steps so that only the events of the next action
    // count, and scan it when the event type is not known beforehand.
    std::vector<Heard> heard;
};

// A missing interface is recorded as a failure but still returned as null, because EXPECT does not
// stop the test. Callers that must not go on add their own ASSERT_NE. Qt owns the interface, so
// nobody deletes it.
QAccessibleInterface* face(QObject* o)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(i, nullptr);
    return i;
}

QString nameOf(QObject* o) { return face(o)->text(QAccessible::Name); }

// ---- every control of every window ----------------------------------------------------------

struct Seen {
    // The widget's objectName, which findChild looks up; a renamed control fails there before its
    // role is compared.
    const char* name;
    QAccessible::Role role;
    const char* accessibleName;
    // Left out, it demands an empty description; it does not mean that the description goes
    // unchecked.
    const char* description = "";
};

// Holds a factory instead of a window, so building the table creates no widgets and each test
// round gets a fresh window.
struct WindowSeen {
    const char* window;
    std::function<std::unique_ptr<QWidget>()> make;
    std::vector<Seen> controls;
};

// Hides the window's type behind QWidget, so that windows of different classes fit in one table.
// Deleting through the base pointer works because QWidget's destructor is virtual.
template<typename T> std::function<std::unique_ptr<QWidget>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

// The table is built on the first call and shared afterwards. The windows in it are made without a
// catalogue, so labels such as Label4 are expected to be named by their own placeholder caption;
// the names they take from a game are tested with MainWindowSeen. The order of the rows has no
// effect, but a named control without a row fails the test.
const std::vector<WindowSeen>& windowsSeen()
{
    using R = QAccessible::Role;
    // clang-format off
    static const std::vector<WindowSeen> all = {
        {"Form1", maker<Form1Window>(), {
            {"List1", R::List, "Game list"},
            {"Text6", R::EditableText, "Document text"},
            {"Text2", R::EditableText, "List heading"},
            {"Command3D2", R::Button, "Cheats \\ Hints"},
            {"Label4", R::StaticText, "Label4", "Publisher"},
            {"Label5", R::StaticText, "Label5", "Title"},
            {"Label6", R::StaticText, "Label6", "Category"},
            {"Label7", R::StaticText, "Label7", "Overview file"},
            {"Label8", R::StaticText, "Label8", "Operating system"},
            {"Text1", R::EditableText, "Game title"},
            {"Command3D1", R::Button, "Walkthrough"},
            {"Command3D3", R::Button, "Extras"},
            {"Label14", R::StaticText, "Label14", "Walkthrough file"},
            {"Label15", R::StaticText, "Label15", "Cheats file"},
            {"Label16", R::StaticText, "Label16", "Utilities file"},
            {"Command3D4", R::Button, "Copy files"},
            {"FXLabel3", R::StaticText, "FXLabel3", "Text heading"},
        }},
        {"Form2", maker<Form2Window>(), {
            {"Command1", R::Button, "Cancel"},
            {"Label1", R::StaticText, "0%", "Start of the print progress scale"},
            {"Label2", R::StaticText, "100%", "End of the print progress scale"},
            {"Gauge1", R::ProgressBar, "Print progress"},
            {"Shape1", R::Client, "Gauge frame"},
            {"CMDialog1", R::Client, "Print dialog"},
        }},
        {"Form4", maker<Form4Window>(), {
            {"List2", R::List, "Publisher list"},
            {"Command1", R::Button, "Cancel"},
            {"Label1", R::StaticText, "Double-Click to Select", "How to choose a publisher"},
        }},
        {"Form5", maker<Form5Window>(), {
            {"Dir1", R::List, "Directories"},
            {"Drive1", R::ComboBox, "Drives"},
            {"Command4", R::Button, "Exit"},
            {"Text2", R::EditableText, "Destination directory"},
            {"Command2", R::Button, "OK"},
            {"Label2", R::StaticText, "Copy Hex Editor to:", "Prompt for the destination directory"},
        }},
        {"form6", maker<Form6Window>(), {
            {"File1", R::List, "Utility files"},
            {"Text1", R::EditableText, "Destination directory"},
            {"Copyfiles", R::Button, "Copy files to:"},
            {"Command1", R::Button, "Cancel"},
            {"Label1", R::StaticText, "File Listing:", "Heading of the file list"},
        }},
        {"Find", maker<FindWindow>(), {
            {"FindLabel", R::StaticText, "Find what:"},
            {"FindText", R::EditableText, "Find what"},
            {"MatchCase", R::CheckBox, "Match case"},
            {"FindNext", R::Button, "Find Next"},
            {"FindCancel", R::Button, "Cancel"},
        }},
    };
    // clang-format on
    return all;
}

// A main window keeps its controls in the central widget, beside the menu bar and other parts of
// its own, while the other windows hold theirs directly. Without this step the search for unlisted
// controls would look at the wrong level in Form1.
QWidget* clientOf(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

TEST(Accessibility, EveryControlOfEveryWindowHasItsRoleNameAndDescription)
{
    for (const WindowSeen& decl : windowsSeen()) {
        const std::unique_ptr<QWidget> window = decl.make();
        window->show();
        QStringList listed;
        for (const Seen& c : decl.controls) {
            SCOPED_TRACE(std::string(decl.window) + "." + c.name);
            listed << c.name;
            auto* w = window->findChild<QWidget*>(c.name);
            // ASSERT leaves the whole test function, so after a missing control the remaining rows
            // and windows are not checked in that run.
            ASSERT_NE(w, nullptr);
            QAccessibleInterface* i = face(w);
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->role(), c.role);
            EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.accessibleName));
            EXPECT_EQ(i->text(QAccessible::Description), QString::fromUtf8(c.description));
            // Qt prefers a set accessibleName to the label's text. A fixed one would keep its old
            // value while the label shows the next game, so the property has to stay empty and the
            // name has to come from the text.
            if (qobject_cast<QLabel*>(w)) {
                EXPECT_TRUE(w->accessibleName().isEmpty()) << "a label is named by what it shows";
            }
            if (c.role == QAccessible::EditableText) {
                EXPECT_NE(i->textInterface(), nullptr) << "its content reaches the listener";
            }
        }
        // Nothing in the window is left out of the table.
        for (QWidget* w : clientOf(window.get())->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
                // Only direct children come here, and those without a name or with the "qt_"
                // prefix of Qt's internal widgets are passed over. Parts nested in a control, such
                // as the viewport of a text box, therefore need no row.
                EXPECT_TRUE(listed.contains(w->objectName()))
                    << decl.window << "." << w->objectName().toStdString();
            }
    }
}

TEST(Accessibility, EveryWindowHasAName)
{
    // The hex-editor dialog shows no caption, and the splash no title bar: a listener still hears
    // what they are.
    const std::pair<std::function<std::unique_ptr<QWidget>()>, const char*> windows[] = {
        {maker<Form1Window>(), "Tarvolin CD '96"},    {maker<Form2Window>(), "Printing ..."},
        {maker<Form3Window>(), "Tarvolin CD '96"},    {maker<Form4Window>(), "Publisher Listing"},
        {maker<Form5Window>(), "Install Hex Editor"}, {maker<Form6Window>(), "Utility"},
    };
    // The windows are never shown here, so each name has to be in place from construction.
    for (const auto& [make, name] : windows) {
        const std::unique_ptr<QWidget> w = make();
        EXPECT_EQ(nameOf(w.get()), name) << w->objectName().toStdString();
    }
}

TEST(Accessibility, PromptsLabelTheControlsTheyStandBefore)
{
    // A listener moving to the box hears the prompt written beside it.
    auto labelOf = [](QWidget* w) {
        // Each relation is a pair of an interface and a relation type; the interface is the other
        // party, here the prompt that labels w. With no relation the lambda returns an empty
        // string, so the comparison fails instead of first() being called on an empty list.
        const auto relations = face(w)->relations(QAccessible::Label);
        return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
    };
    Form5Window form5;
    EXPECT_EQ(labelOf(form5.ui.Text2), "Copy Hex Editor to:");
}

TEST(Accessibility, ButtonsOfferPressAndTheirAccessKeysAndTheDefaultButtonSaysSo)
{
    Form1Window form1;
    form1.show();
    for (SSCommand* b : {form1.ui.Command3D1, form1.ui.Command3D2, form1.ui.Command3D3}) {
        SCOPED_TRACE(b->objectName().toStdString());
        QAccessibleInterface* i = face(b);
        ASSERT_NE(i->actionInterface(), nullptr);
        EXPECT_TRUE(i->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The expected key is derived from the caption: an "&W" in it gives Alt+W. A caption
        // without an ampersand would make both sides empty and equal, which is why the next line
        // also demands a key.
        EXPECT_EQ(i->text(QAccessible::Accelerator),
                  QKeySequence::mnemonic(b->text()).toString(QKeySequence::NativeText));
        EXPECT_FALSE(i->text(QAccessible::Accelerator).isEmpty());
        EXPECT_TRUE(i->state().focusable);
    }
    // Press is a click, as the mouse gives it.
    int clicks = 0;
    // Counts the signal rather than looking at the button, so the test sees whether doAction goes
    // the same way as a mouse click.
    QObject::connect(form1.ui.Command3D1, &SSCommand::clicked, [&] { ++clicks; });
    face(form1.ui.Command3D1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    form1.ui.Command3D1->setEnabled(false);
    // The count must stay at 1: a client can ask for the press at any time, so the disabled state
    // has to be respected here as well as for the mouse.
    face(form1.ui.Command3D1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1) << "a disabled button is not pressed";
    EXPECT_TRUE(face(form1.ui.Command3D1)->state().disabled);
    form1.ui.Command3D1->setEnabled(true);

    // The focused command button is the one Enter presses.
    form1.activateWindow();
    // Focus is only reported in the active window, so the checks below mean nothing until
    // activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
    form1.ui.Command3D3->setFocus(Qt::TabFocusReason);
    // The default mark moves with the focus: Command3D3 has it while focused, and Command3D1,
    // which was pressed above, must not keep it.
    EXPECT_TRUE(face(form1.ui.Command3D3)->state().focused);
    EXPECT_TRUE(face(form1.ui.Command3D3)->state().defaultButton);
    EXPECT_FALSE(face(form1.ui.Command3D1)->state().defaultButton);

    // The dialogs' declared default buttons.
    Form5Window form5;
    // Neither dialog is shown or focused, so these marks can only come from how the dialogs are
    // set up, not from a focus change as above.
    EXPECT_TRUE(face(form5.ui.Command2)->state().defaultButton);
    EXPECT_FALSE(face(form5.ui.Command4)->state().defaultButton);
    Form6Window form6;
    EXPECT_TRUE(face(form6.ui.Copyfiles)->state().defaultButton);
}

TEST(Accessibility, MenusAreNamedByTheirCaptions)
{
    Form1Window form1;
    form1.show();
    QAccessibleInterface* bar = face(form1.menuBar());
    EXPECT_EQ(bar->role(), QAccessible::MenuBar);
    QStringList top;
    // The children are read in menu order, so the comparison also fails when menus are moved, not
    // only when one is missing or renamed.
    for (int k = 0; k < bar->childCount(); ++k) {
        EXPECT_EQ(bar->child(k)->role(), QAccessible::MenuItem);
        top << bar->child(k)->text(QAccessible::Name);
    }
    EXPECT_EQ(top, QStringList({"File", "List", "Help"}));

    struct MenuSeen {
        QMenu* menu;
        const char* name;
        // Separators are written down too, so their places are checked: File has eight entries,
        // three of them separators.
        QStringList items; // "-" for a separator
    };
    // A row per menu.
    // clang-format off
    const MenuSeen menus[] = {
        {form1.ui.options, "File", {"Print Text", "-", "Install Hex Editor", "-", "View Catalog",
                                     "Install Video for Windows", "-", "Exit"}},
        {form1.ui.List, "List", {"All Games", "by Category", "by Operating system", "by Publisher"}},
        {form1.ui.Category, "by Category", {"Action", "Adventure", "Arcade", "Mind", "Puzzle", "Role Playing",
                                            "Simulation", "Sports", "Strategy"}},
        {form1.ui.Operating, "by Operating system", {"DOS", "Windows"}},
        {form1.ui.help, "Help", {"Troubleshoting", "-", "Hex Editor", "-", "About"}},
    };
    // clang-format on
    for (const MenuSeen& m : menus) {
        SCOPED_TRACE(m.name);
        QAccessibleInterface* i = face(m.menu);
        EXPECT_EQ(i->role(), QAccessible::PopupMenu);
        EXPECT_EQ(i->text(QAccessible::Name), m.name);
        QStringList items;
        for (int k = 0; k < i->childCount(); ++k) {
            QAccessibleInterface* item = i->child(k);
            items << (item->role() == QAccessible::Separator ? QStringLiteral("-")
                                                             : item->text(QAccessible::Name));
            // A separator has neither a caption nor the MenuItem role, so only real entries are
            // held to that role.
            if (item->role() != QAccessible::Separator) {
                EXPECT_EQ(item->role(), QAccessible::MenuItem);
            }
        }
        EXPECT_EQ(items, m.items);
    }
    // The check mark of All Games is a state a listener hears.
    QAccessibleInterface* allGames = face(form1.ui.List)->child(0);
    // The first child is All Games, by the order checked above. The same interface is asked again
    // after setChecked(false), which shows that it reads the live state of the action and not a
    // copy.
    EXPECT_TRUE(allGames->state().checkable);
    EXPECT_TRUE(allGames->state().checked);
    form1.ui.Allgame->setChecked(false);
    EXPECT_FALSE(allGames->state().checked);
}

// ---- values that change --------------------------------------------------------------------

struct MainWindowSeen : ::testing::Test {
    // GoogleTest makes a new fixture for each test, so each one has its own temporary installation
    // and its own Form1.
    MainWindow w;
    // Borrowed from w.form; valid until w is destroyed.
    Form1* f = nullptr;
    void SetUp() override
    {
        // The configuration, the catalogue and the CD files all have to exist before start(),
        // which runs Form_Load at the end of this method.
        w.disk.writeConfig();
        // The two games differ in title, publisher, category and system, so a control that kept
        // the previous game's value is noticed. Only the first has a walkthrough cell; members
        // left out stay empty or take the defaults of Game.
        w.disk.writeCatalogue({
            Game{.title = "Velma's Revenge",
                 .category = "Adventure",
                 .winordos = "DOS",
                 .overview = "velma",
                 .walkthru = "velma",
                 .cheats = "velma",
                 .publisher = "D'Arcy & Sons"},
            Game{.title = "Tidal Dominion",
                 .category = "Strategy",
                 .winordos = "Win",
                 .overview = "tidal",
                 .publisher = "Mosswater Entertainment"},
        });
        w.disk.writeCdFile("overview/velma.txt", "Line one\r\nLine two");
        w.disk.writeCdFile("overview/tidal.txt", "Tides");
        w.disk.writeCdFile("walkthru/velma.txt", "Walk\r\nthrough");
        f = &w.start();
    }
};

TEST_F(MainWindowSeen, LabelsAndHeadingsAreNamedByTheValueTheyShowAndSayWhenItChanges)
{
    Listener listener;
    f->ui.List1->setCurrentRow(0);
    EXPECT_EQ(nameOf(f->ui.Label4), "D'Arcy & Sons");
    EXPECT_EQ(nameOf(f->ui.Label6), "Adventure");
    EXPECT_EQ(nameOf(f->ui.Label8), "DOS");
    EXPECT_EQ(face(f->ui.Label4)->text(QAccessible::Description), "Publisher");
    EXPECT_EQ(nameOf(f->ui.FXLabel3), "Overview");

    // Drops the events of the first selection. Otherwise a NameChanged from row 0 would satisfy
    // the checks meant for the change to row 1.
    listener.heard.clear();
    f->ui.List1->setCurrentRow(1);
    EXPECT_EQ(nameOf(f->ui.Label4), "Mosswater Entertainment");
    EXPECT_EQ(nameOf(f->ui.Label6), "Strategy");
    EXPECT_EQ(nameOf(f->ui.Label8), "Win");
    // These three show different values for the two games, so each of them has to announce a new
    // name.
    for (QLabel* label : {f->ui.Label4, f->ui.Label6, f->ui.Label8}) {
        EXPECT_FALSE(listener.of(label, QAccessible::NameChanged).empty())
            << label->objectName().toStdString();
    }
    // The text boxes keep the name of what they are; their content goes through the text.
    EXPECT_EQ(nameOf(f->ui.Text1), "Game title");
    QAccessibleTextInterface* title = face(f->ui.Text1)->textInterface();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(0, title->characterCount()), "Tidal Dominion");
    QAccessibleTextInterface* document = face(f->ui.Text6)->textInterface();
    ASSERT_NE(document, nullptr);
    // The CD file holds just "Tides". The break in front comes from loading, which puts one before
    // each line.
    EXPECT_EQ(document->text(0, document->characterCount()), "\nTides");
    QAccessibleTextInterface* heading = face(f->ui.Text2)->textInterface();
    EXPECT_EQ(heading->text(0, heading->characterCount()), "List of Games");

    // A document button changes the text heading and the document, and says so.
    f->ui.List1->setCurrentRow(0);
    // Cleared after going back to the first game, so that only the events of the Walkthrough
    // button remain.
    listener.heard.clear();
    f->ui.Command3D1->click();
    EXPECT_EQ(nameOf(f->ui.FXLabel3), "Walkthrough");
    EXPECT_FALSE(listener.of(f->ui.FXLabel3, QAccessible::NameChanged).empty());
    // The interface fetched before the change is used again: it must answer with the new text, not
    // with the one it first saw.
    EXPECT_EQ(document->text(0, document->characterCount()), "\nWalk\nthrough");
    // Searches by the text and not by the event type, because recordEvent fills inserted for an
    // insertion as well as for an update, and either would bring the news to a reader.
    bool told = false;
    for (const Heard& h : listener.heard)
        told = told || (h.object == f->ui.Text6 && h.inserted == "\nWalk\nthrough");
    EXPECT_TRUE(told) << "the new text reached the listener";
}

TEST_F(MainWindowSeen, TheGameListIsAListOfItemsNamedByTheirTitlesThatFollowsItsFill)
{
    Listener listener; // a screen reader listens: the list tells it of every new fill
    QAccessibleInterface* list = face(f->ui.List1);
    ASSERT_EQ(list->role(), QAccessible::List);
    // Asks for the children afresh on each call and keeps none of them, since a refill replaces
    // the items behind them.
    const auto entries = [&] {
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* entry = list->child(i);
            EXPECT_EQ(entry->role(), QAccessible::ListItem);
            names << entry->text(QAccessible::Name);
        }
        return names;
    };
    EXPECT_EQ(entries(), QStringList({"Velma's Revenge", "Tidal Dominion"}));
    f->ui.List1->setCurrentRow(1);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);

    // Filled again with another result: the reader sees the new entries, none left over.
    f->ListCategory(QStringLiteral("Strategy"));
    // One child only: the count has shrunk from two to one, and the title left is the one that
    // used to be second.
    EXPECT_EQ(entries(), QStringList({"Tidal Dominion"}));
    // Row 1 was selected before the refill; the selection must not pass to the entry that now
    // stands first.
    EXPECT_FALSE(list->child(0)->state().selected);
}

TEST_F(MainWindowSeen, TheDocumentAnswersWhileTheFocusIsElsewhere)
{
    f->ui.List1->setCurrentRow(0);
    f->ui.List1->setFocus();
    // Tabbing into the document box turns the focus away, by design.
    QTest::keyClick(f->ui.List1, Qt::Key_Tab);
    // The document is then read without focus. It must not count as disabled either, or a screen
    // reader could skip it.
    EXPECT_FALSE(f->ui.Text6->hasFocus());
    QAccessibleInterface* i = face(f->ui.Text6);
    EXPECT_FALSE(i->state().focused);
    EXPECT_FALSE(i->state().disabled);
    QAccessibleTextInterface* t = i->textInterface();
    int start = 0, end = 0;
    // The shown text is "\nLine one\nLine two", so offset 3 is the "n" of the first real line,
    // which runs from 1 to 10 with its break included.
    EXPECT_EQ(t->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "Line one\n");
    EXPECT_FALSE(t->characterRect(3).isEmpty());
}

TEST_F(MainWindowSeen, TheLastFocusEventNamesTheControlThatHoldsTheFocus)
{
    // A text box passes the focus on; a screen reader must hear of the control that ends with
    // it, and never of the box.
    Listener listener;
    f->ui.List1->setCurrentRow(0);
    f->ui.List1->setFocus(Qt::TabFocusReason);
    // Delivers the pending events of this preparation now, so they do not turn up among those of
    // the first step.
    QApplication::processEvents();
    // The returned step looks up the focus widget when it runs, not when the table is built, so
    // the key goes to whatever control the previous step left with the focus.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        return [=] { QTest::keyClick(QApplication::focusWidget(), k, mods); };
    };
    // A scroll area gets its mouse input on the viewport, so a click sent to the box itself would
    // miss it.
    const auto click = [](QAbstractScrollArea* box) {
        return [=] { QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        QWidget* holder;
        // True only where the box is given the focus directly and may be announced before it
        // passes it on. The final event must name the real holder in that case too.
        bool boxMayBeHeard = false;
    };
    // The steps form a chain, each starting from the holder the one before it left. "Tab round to
    // the list", for example, starts on Command3D1, where the click in the title box ended. Moving
    // or removing a step changes what the following ones should expect.
    const Step steps[] = {
        {"a click in the list heading", click(f->ui.Text2), f->ui.Command3D2},
        {"a click in the title box", click(f->ui.Text1), f->ui.Command3D1},
        {"Tab round to the list", key(Qt::Key_Tab), f->ui.List1},
        {"Tab past the document box", key(Qt::Key_Tab), f->ui.Command3D2},
        {"Shift+Tab back past the document box", key(Qt::Key_Tab, Qt::ShiftModifier), f->ui.List1},
        {"Down in the list", key(Qt::Key_Down), f->ui.List1},
        {"Up in the list", key(Qt::Key_Up), f->ui.List1},
        {"Tab past the document box again", key(Qt::Key_Tab), f->ui.Command3D2},
        {"the program giving the document box the focus",
         [this] { f->ui.Text6->setFocus(Qt::OtherFocusReason); }, f->ui.Command3D2, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        listener.heard.clear();
        step.act();
        // Lets events that were posted during the step run, so that a delayed hand-over of the
        // focus is finished before the holder is compared.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), step.holder)
            << QApplication::focusWidget()->objectName().toStdString();
        const Heard* last = nullptr;
        for (const Heard& h : listener.heard) {
            if (h.type != QAccessible::Focus)
                continue;
            // Overwritten by each later focus event, so after the loop it is the last one of the
            // step. Moving between list rows counts too: the event's object is then the list
            // itself, which is why Down and Up expect List1.
            last = &h;
            if (!step.boxMayBeHeard) {
                EXPECT_TRUE(h.object != f->ui.Text1 && h.object != f->ui.Text2 && h.object != f->ui.Text6)
                    << "a focus event named " << h.object->objectName().toStdString();
            }
        }
        ASSERT_NE(last, nullptr) << "no focus event";
        EXPECT_EQ(last->object, step.holder)
            << "the last focus event named " << last->object->objectName().toStdString();
    }
}

TEST(Accessibility, TheGaugeIsAProgressBarWithItsValue)
{
    Listener listener;
    Form2Window form2;
    form2.show();
    Gauge* gauge = form2.ui.Gauge1;
    QAccessibleInterface* i = face(gauge);
    QAccessibleValueInterface* v = i->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->minimumValue().toInt(), 0);
    EXPECT_EQ(v->maximumValue().toInt(), 100);
    EXPECT_EQ(v->currentValue().toInt(), 0);
    // Three calls should give two events: 42 is a change, 150 is limited to the maximum and
    // reported as 100, and the last setValue(100) changes nothing and must stay silent.
    gauge->setValue(42);
    EXPECT_EQ(v->currentValue().toInt(), 42);
    EXPECT_EQ(i->text(QAccessible::Value), "42%");
    gauge->setValue(150);
    const std::vector<Heard> changes = listener.of(gauge, QAccessible::ValueChanged);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].value.toInt(), 42);
    EXPECT_EQ(changes[1].value.toInt(), 100);
    gauge->setValue(100);
    EXPECT_EQ(listener.of(gauge, QAccessible::ValueChanged).size(), 2u) << "no change, no event";
}

TEST(Accessibility, AMessageBoxIsAnAlertWhoseTextIsTheMessage)
{
    Listener listener;
    // Filled while the box is open and compared after MsgBox returns, when the box can no longer
    // be asked.
    QString role, name, value;
    bool alerted = false;
    // MsgBox blocks until it is answered, so the look at the box has to be queued first; the zero
    // timer then fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        // Queried directly instead of through face(), so an interface must exist here before it is
        // used.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(box);
        role = QString::number(int(i->role()));
        name = i->text(QAccessible::Name);
        value = i->text(QAccessible::Value);
        alerted = !listener.of(box, QAccessible::Alert).empty();
        // Clicking No both closes the box and produces the IDNO that is checked below.
        static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    QTimer watchdog; // a box left open fails the test instead of hanging it
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    // Started before the blocking call, for the case that the first timer ran without finding a
    // box. After five seconds the box is closed and the comparisons below report what went wrong.
    watchdog.start(5000);
    const int answer = platform::MsgBox("Are you sure\r\nyou want to Exit ?",
                                        platform::MB_YESNO | platform::MB_ICONQUESTION, "Exit");
    EXPECT_EQ(answer, platform::IDNO);
    EXPECT_EQ(role, QString::number(int(QAccessible::AlertMessage)));
    EXPECT_EQ(name, "Exit");
    // The message is given with CR LF, but a reader gets a single line feed.
    EXPECT_EQ(value, "Are you sure\nyou want to Exit ?");
    EXPECT_TRUE(alerted);
}

// ---- the document box's text ---------------------------------------------------------------

struct Unit {
    // Start is included and end is not, so end minus start is the length of the text. Where there
    // is no unit, both are -1 and the text is empty; an empty unit at the caret has equal offsets
    // from 0 up.
    int start;
    int end;
    QString text;
};

// The unit that contains the offset. A break belongs to the line it ends, so in "\nab\ncd" offset
// 3 still gives "ab\n", from 1 to 4.
Unit at(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType type)
{
    Unit u{};
    u.text = t->textAtOffset(offset, type, &u.start, &u.end);
    return u;
}
// The unit that ends where the one holding the offset begins, not the text up to the offset.
Unit before(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType type)
{
    Unit u{};
    u.text = t->textBeforeOffset(offset, type, &u.start, &u.end);
    return u;
}
// The unit that follows the one holding the offset, wherever in its unit the offset lies.
Unit after(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType type)
{
    Unit u{};
    u.text = t->textAfterOffset(offset, type, &u.start, &u.end);
    return u;
}

// The offset failures print the expected text, since many of these checks stand in a row and the
// numbers alone would not tell them apart.
void expectUnit(const Unit& u, int start, int end, const QString& text)
{
    EXPECT_EQ(u.text, text);
    EXPECT_EQ(u.start, start) << text.toStdString();
    EXPECT_EQ(u.end, end) << text.toStdString();
}

struct DocumentText : ::testing::Test {
    // Declared before view, whose initializer takes its address. As the parent it also deletes the
    // view, so the fixture has no destructor.
    QWidget window;
    DocumentView* view = new DocumentView(&window);
    QAccessibleInterface* i = nullptr;
    QAccessibleTextInterface* t = nullptr;
    void SetUp() override
    {
        // A fixed size makes the wrapping and the number of rows on screen independent of the
        // desktop.
        window.resize(320, 200);
        view->setGeometry(0, 0, 320, 200);
        window.show();
        i = face(view);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use i and t
        // without checking them.
        ASSERT_NE(i, nullptr);
        t = i->textInterface();
        ASSERT_NE(t, nullptr);
    }
};

TEST_F(DocumentText, IsReadOnlyMultiLineTextLikeAReadOnlyPlainTextEdit)
{
    EXPECT_EQ(i->role(), QAccessible::EditableText);
    EXPECT_TRUE(i->state().readOnly);
    EXPECT_TRUE(i->state().multiLine);
    EXPECT_FALSE(i->state().editable);
    EXPECT_TRUE(i->state().focusable);
}

TEST_F(DocumentText, ALoaderTextReadsWithOneBreakPerLine)
{
    // As the text loader assembles it: each line preceded by CR LF.
    const QString value = "\r\nThe lantern burns.\r\nSeek the north door\r\n";
    view->setText(value);
    const QString shown = "\nThe lantern burns.\nSeek the north door\n";
    // Offsets count shown characters, where CR LF is one. The value has 43 characters and three
    // pairs, which leaves 40: the first sentence is at 1 to 18, its break at 19, the second at 20
    // to 38 and the closing break at 39.
    ASSERT_EQ(t->characterCount(), shown.size());
    EXPECT_EQ(t->text(0, t->characterCount()), shown);
    EXPECT_EQ(view->text(), value) << "the value keeps its CR LF pairs";
    EXPECT_EQ(t->text(1, 19), "The lantern burns.");
    // The end offset is excluded: 18 is the full stop, 19 the break and 20 the "S".
    EXPECT_EQ(t->text(18, 21), ".\nS");

    using B = QAccessible::TextBoundaryType;
    expectUnit(at(t, 0, B::LineBoundary), 0, 1, "\n");
    expectUnit(at(t, 5, B::LineBoundary), 1, 20, "The lantern burns.\n");
    expectUnit(at(t, 19, B::LineBoundary), 1, 20, "The lantern burns.\n");
    expectUnit(at(t, 20, B::LineBoundary), 20, 40, "Seek the north door\n");
    expectUnit(before(t, 20, B::LineBoundary), 1, 20, "The lantern burns.\n");
    expectUnit(after(t, 5, B::LineBoundary), 20, 40, "Seek the north door\n");
    expectUnit(at(t, 5, B::ParagraphBoundary), 1, 20, "The lantern burns.\n");
    // "The" fills 1 to 3 and the space 4, so "lantern" starts at 5. A space is a unit of its own,
    // as the next two checks show, and not part of the word before it.
    expectUnit(at(t, 6, B::WordBoundary), 5, 12, "lantern");
    expectUnit(after(t, 6, B::WordBoundary), 12, 13, " ");
    expectUnit(before(t, 5, B::WordBoundary), 4, 5, " ");
    expectUnit(at(t, 19, B::CharBoundary), 19, 20, "\n");
    expectUnit(before(t, 20, B::CharBoundary), 19, 20, "\n");
    expectUnit(after(t, 19, B::CharBoundary), 20, 21, "S");
    expectUnit(at(t, 3, B::NoBoundary), 0, shown.size(), shown);
    // After the closing break the caret stands on an empty last line; nothing comes after it.
    expectUnit(at(t, shown.size(), B::LineBoundary), 40, 40, "");
    expectUnit(after(t, 25, B::LineBoundary), -1, -1, "");
    view->setText("\r\nno closing break");
    // Offset 17 is the end of this text, where no character stands. It is still a place for the
    // caret, so a line query answers with the last line.
    expectUnit(at(t, 17, B::LineBoundary), 1, 17, "no closing break");
    // Here shown is the earlier, longer text, so offset 40 lies well beyond the 17 characters now
    // in the view and no unit may come back.
    expectUnit(at(t, shown.size(), B::CharBoundary), -1, -1, "");
}

TEST_F(DocumentText, LoneCarriageReturnsAndLineFeedsAreBreaksToo)
{
    view->setText("one\rtwo\r\rthree\nfour\r\n");
    const QString shown = "one\ntwo\n\nthree\nfour\n";
    // Only CR LF counts as one break; the two CRs after "two" are two breaks with an empty line
    // between them. The 21 characters of the value thus become 20 shown ones.
    ASSERT_EQ(t->characterCount(), shown.size());
    EXPECT_EQ(t->text(0, t->characterCount()), shown);
    using B = QAccessible::TextBoundaryType;
    expectUnit(at(t, 1, B::LineBoundary), 0, 4, "one\n");
    // Offset 8 is the empty line itself: it consists of just its break, and is neither skipped nor
    // joined to "three".
    expectUnit(at(t, 8, B::LineBoundary), 8, 9, "\n");
    expectUnit(at(t, 8, B::ParagraphBoundary), 8, 9, "\n");
    expectUnit(after(t, 8, B::LineBoundary), 9, 15, "three\n");
    expectUnit(at(t, 16, B::LineBoundary), 15, 20, "four\n");
    // Every offset of the shown text maps to the same character of the value.
    for (int k = 0; k < shown.size(); ++k)
        EXPECT_EQ(t->text(k, k + 1), shown.mid(k, 1)) << k;
}

TEST_F(DocumentText, AnEmptyTextHasNothingToRead)
{
    // Starts from a text that is not empty, so anything kept from it would show in the answers
    // below.
    view->setText("some");
    view->setText(QString());
    EXPECT_EQ(t->characterCount(), 0);
    EXPECT_EQ(t->text(0, 0), "");
    using B = QAccessible::TextBoundaryType;
    // The caret can stand at 0, so the line and the word there are empty units at 0. A character
    // unit needs a character, and the lines before and after do not exist, so those answer -1.
    expectUnit(at(t, 0, B::LineBoundary), 0, 0, "");
    expectUnit(at(t, 0, B::WordBoundary), 0, 0, "");
    expectUnit(at(t, 0, B::CharBoundary), -1, -1, "");
    expectUnit(before(t, 0, B::LineBoundary), -1, -1, "");
    expectUnit(after(t, 0, B::LineBoundary), -1, -1, "");
    EXPECT_EQ(t->cursorPosition(), 0);
    EXPECT_EQ(t->selectionCount(), 0);
    EXPECT_TRUE(t->characterRect(0).isEmpty() || t->characterRect(0).width() > 0);
}

TEST_F(DocumentText, ALongParagraphReadsRowByRowAsItIsWrapped)
{
    QString paragraph;
    for (int k = 0; k < 120; ++k)
        paragraph += QStringLiteral("word%1 ").arg(k);
    paragraph += QStringLiteral("end.");
    view->setText("\r\n" + paragraph + "\r\nnext");
    using B = QAccessible::TextBoundaryType;
    // The leading break takes offset 0, so the paragraph starts at 1, and finish is the offset of
    // the break that closes it. The paragraph unit includes that break and therefore ends at
    // finish + 1.
    const int begin = 1, finish = 1 + int(paragraph.size());
    expectUnit(at(t, 10, B::ParagraphBoundary), begin, finish + 1, paragraph + "\n");
    // The rows as wrapped at the box's width, one after another, make the paragraph up.
    QString joined;
    int offset = begin, rows = 0;
    while (offset < finish) {
        const Unit row = at(t, offset, B::LineBoundary);
        ASSERT_EQ(row.start, offset);
        // Each row must start where the last one ended and must not be empty; an empty row would
        // leave the offset unchanged and the loop would never end.
        ASSERT_GT(row.end, row.start);
        joined += row.text;
        offset = row.end;
        ++rows;
        ASSERT_LT(rows, 1000);
    }
    // The break is part of the last row, so the joined rows are one character longer than the
    // paragraph. Missing or repeated characters at a wrap would show up here.
    EXPECT_EQ(joined, paragraph + "\n");
    EXPECT_GT(rows, 5) << "a paragraph this long wraps at 320 pixels";
    const Unit first = at(t, begin, B::LineBoundary);
    // For a wrapped paragraph the next line is its second screen row, not the next paragraph.
    expectUnit(after(t, begin, B::LineBoundary), first.end, at(t, first.end, B::LineBoundary).end,
               at(t, first.end, B::LineBoundary).text);

    // A paragraph longer than the pieces the view lays out is still one paragraph.
    QString huge;
    // Adds six characters at a time and stops at 20004, the first multiple of six that is not
    // below 20000.
    while (huge.size() < 20000)
        huge += QStringLiteral("stone ");
    view->setText("\r\n" + huge + "\r\n");
    expectUnit(at(t, 15000, B::ParagraphBoundary), 1, 1 + int(huge.size()) + 1, huge + "\n");
    // Words start at 1 + 6k; with k = 2500 that is 15001. Offset 15003 is inside that word, which
    // ends at 15006, before its space.
    expectUnit(at(t, 15003, B::WordBoundary), 15001, 15006, "stone");
}

TEST_F(DocumentText, CharacterBoxesForTheLinesOnScreenAndScrollingToARange)
{
    QString value;
    for (int k = 0; k < 200; ++k)
        value += QStringLiteral("\r\nline %1").arg(k, 3, 10, QChar(u'0'));
    view->setText(value);
    // Character boxes are given in screen coordinates, so the viewport is mapped to the screen
    // before the two are compared.
    const QRect box(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    // "line 001" starts at shown offset 10.
    const QRect r = t->characterRect(10);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(box.contains(r));
    // The way back: the middle of a character's box must lead to the same offset.
    EXPECT_EQ(t->offsetAtPoint(r.center()), 10);
    EXPECT_LT(t->characterRect(10).left(), t->characterRect(11).left());
    EXPECT_LT(t->characterRect(10).top(), t->characterRect(19).top());

    // A line far below is not on screen until a screen reader asks to see it.
    const int far = 9 * 150 + 1; // "line 150"
    ASSERT_EQ(t->text(far, far + 8), "line 150");
    // An empty box is the answer for text that is not on screen, so clients do not point at a
    // place where nothing is drawn.
    EXPECT_TRUE(t->characterRect(far).isEmpty());
    t->scrollToSubstring(far, far + 8);
    // Deliberately loose: the line has to come into view, but the row it ends up on is left open.
    EXPECT_GT(view->firstVisibleLine(), 100);
    const QRect shownFar = t->characterRect(far);
    ASSERT_FALSE(shownFar.isEmpty());
    EXPECT_TRUE(box.contains(shownFar));
    EXPECT_EQ(t->offsetAtPoint(shownFar.center()), far);
    // The start of the text has scrolled away, so its box, valid above, must be empty now.
    EXPECT_TRUE(t->characterRect(10).isEmpty());
    // Asking again for a range already on screen does not move it.
    const int top = view->firstVisibleLine();
    t->scrollToSubstring(far + 9, far + 10);
    EXPECT_EQ(view->firstVisibleLine(), top);
    // A point 50 pixels beyond the corner is outside the viewport and belongs to no character.
    EXPECT_EQ(t->offsetAtPoint(box.bottomRight() + QPoint(50, 50)), -1);
}

TEST_F(DocumentText, TheSelectionAndCaretAreReportedInShownOffsets)
{
    Listener listener;
    view->setText("\r\nab\r\ncd");
    EXPECT_EQ(t->selectionCount(), 0);
    int start = -1, end = -1;
    // Even without a selection both offsets are written: the -1 values set above must become 0.
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    // The view selects "b\r\nc" of its value (as find marks a word): shown, that is "b\nc", and
    // the caret moves to its end.
    view->setSelection(3, 4);
    // The arguments of setSelection are a start and a length in the value, where "b" is 3 and "c"
    // is 6, so four characters include both halves of the CR LF. Shown, "b" is 2, the break 3 and
    // "c" 4, which gives 2 to 5.
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(t->text(start, end), "b\nc");
    const std::vector<Heard> selected = listener.of(view, QAccessible::TextSelectionChanged);
    // One selection call must give one event, not one for each end that moved.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].position, 2);
    EXPECT_EQ(selected[0].value.toInt(), 5);
    EXPECT_EQ(t->cursorPosition(), 5);
    // A screen reader may set it too, and the caret.
    t->setSelection(0, 1, 3);
    // The other direction: shown offsets 1 to 3 are "ab", which in the value starts at 2 after the
    // CR LF and is two characters long.
    EXPECT_EQ(view->selectionStart(), 2);
    EXPECT_EQ(view->selectionLength(), 2);
    t->setCursorPosition(4);
    EXPECT_EQ(t->cursorPosition(), 4);
    // Shown offset 4 is "c". Two breaks precede it, each one character longer in the value, so the
    // caret there is at 6.
    EXPECT_EQ(view->caretPosition(), 6);
    // A new text starts with neither.
    view->setText("x");
    EXPECT_EQ(t->selectionCount(), 0);
    EXPECT_EQ(t->cursorPosition(), 0);
}

TEST_F(DocumentText, ReplacingTheTextTellsTheListener)
{
    Listener listener;
    view->setText("\r\nfirst");
    view->setText("\r\nsecond\r\ntext");
    view->setText(QString());
    // The text is already empty, so this fourth call must add no text event; three are expected in
    // all.
    view->setText(QString());
    std::vector<Heard> text;
    for (const Heard& h : listener.heard)
        if (h.object == view && (h.type == QAccessible::TextInserted || h.type == QAccessible::TextRemoved ||
                                 h.type == QAccessible::TextUpdated))
            text.push_back(h);
    ASSERT_EQ(text.size(), 3u);
    // The kind of event follows from what was there: text put into an empty view is an insertion,
    // text replacing text an update, and clearing the view a removal.
    EXPECT_EQ(text[0].type, QAccessible::TextInserted);
    EXPECT_EQ(text[0].inserted, "\nfirst");
    EXPECT_EQ(text[1].type, QAccessible::TextUpdated);
    EXPECT_EQ(text[1].removed, "\nfirst");
    EXPECT_EQ(text[1].inserted, "\nsecond\ntext");
    EXPECT_EQ(text[1].position, 0);
    EXPECT_EQ(text[2].type, QAccessible::TextRemoved);
    EXPECT_EQ(text[2].removed, "\nsecond\ntext");
    EXPECT_FALSE(listener.of(view, QAccessible::TextCaretMoved).empty());
}

// ---- readable on screen --------------------------------------------------------------------

// The width a control gives its text on one line.
int textWidthOf(QWidget* w)
{
    // The margin applies on both sides but the indent on one. A negative indent is QLabel's mark
    // for choosing it automatically, so it is counted as 0 and must not widen the result.
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    // Anything that is not a label has to be a QTextEdit: the cast result is used unchecked, so
    // another kind of control needs its own branch first.
    auto* edit = qobject_cast<QTextEdit*>(w);
    return edit->viewport()->width() - 2 * int(edit->document()->documentMargin());
}

TEST(Readable, TheDeclaredFacesAreReplacedByTheFreeFacesOfTheirWidth)
{
    ASSERT_TRUE(QFontDatabase::hasFamily("Liberation Sans") && QFontDatabase::hasFamily("Liberation Serif"))
        << "fonts-liberation2 is not installed (./build.sh installs it)";
    Form1Window form1;
    form1.show();
    // QFontInfo reports the face really used for drawing, while font().family() further down gives
    // the one asked for. The test needs both: substitution must work without rewriting the
    // declaration.
    EXPECT_EQ(QFontInfo(form1.ui.Label4->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form1.ui.Text1->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form1.ui.Text6->font()).family(), "Liberation Serif");
    // The declarations themselves are untouched.
    EXPECT_EQ(form1.ui.Label4->font().family(), "MS Sans Serif");
    EXPECT_EQ(form1.ui.Text6->font().family(), "MS Serif");
    EXPECT_EQ(faceSubstitutes("MS Sans Serif").back(), "DejaVu Sans") << "DejaVu only as the last resort";
    // The document buttons' captions fit at their declared size.
    for (SSCommand* b : {form1.ui.Command3D1, form1.ui.Command3D2, form1.ui.Command3D3}) {
        // TextShowMnemonic keeps the ampersand of the access key out of the width. The 8 pixels
        // taken off leave some room for the button's edges.
        EXPECT_LE(QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text()).width(), b->width() - 8)
            << b->text().toStdString();
    }
}

TEST(Readable, EverySampleValueFitsItsControlOnOneLine)
{
    // Found from the executable's own folder, so the test does not depend on the directory it is
    // started in.
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/../sample/TARVOLIN.MDB");
    catalogue::DataControl data;
    data.setDatabaseName(sample);
    data.setRecordSource(QStringLiteral("tarvolin"));
    ASSERT_TRUE(data.refresh()) << "the sample catalogue is built with the program";
    Form1Window form1;
    form1.show();
    struct Shown {
        QWidget* control;
        QString text;
    };
    std::vector<Shown> shown;
    int rows = 0;
    for (; !data.eof(); data.moveNext(), ++rows) {
        // An empty cell becomes an empty string, which needs no width and so passes.
        const QString publisher = data.field(QStringLiteral("Publisher")).value_or(QString());
        const QString category = data.field(QStringLiteral("Category")).value_or(QString());
        shown.push_back({form1.ui.Label4, publisher});
        shown.push_back({form1.ui.Label6, category});
        shown.push_back({form1.ui.Label8, data.field(QStringLiteral("Winordos")).value_or(QString())});
        shown.push_back({form1.ui.Text1, data.field(QStringLiteral("Title")).value_or(QString())});
        // Text2 also shows headings made from the values. The prefix makes them wider than the
        // publisher alone, so the composed text is what gets measured.
        shown.push_back({form1.ui.Text2, QStringLiteral("Games By ") + publisher});
        shown.push_back({form1.ui.Text2, category + QStringLiteral(" Games")});
    }
    // Keeps the test from passing on an empty or cut-off catalogue, where there would be little or
    // nothing to measure.
    ASSERT_GT(rows, 40);
    for (const char* heading : {"List of Games", "DOS Games", "Windows Games"})
        shown.push_back({form1.ui.Text2, QString::fromLatin1(heading)});
    for (const char* heading : {"Overview", "Walkthrough", "Cheats\\Hints", "Utility"})
        shown.push_back({form1.ui.FXLabel3, QString::fromLatin1(heading)});

    for (const Shown& s : shown) {
        const int room = textWidthOf(s.control);
        // Measured as one unbroken line with the font the control really has. Checking with EXPECT
        // reports every value that is too wide in a single run.
        const int needs = QFontMetrics(s.control->font()).horizontalAdvance(s.text);
        EXPECT_LE(needs, room) << s.control->objectName().toStdString() << ": \"" << s.text.toStdString()
                               << "\" needs " << needs << " pixels of " << room;
    }
}

TEST(Readable, MosswaterEntertainmentStaysOnOneLineInLabel4)
{
    Form1Window form1;
    form1.show();
    form1.ui.Label4->setText("Mosswater Entertainment");
    // A wrapped label would need two lines' height.
    EXPECT_LE(form1.ui.Label4->heightForWidth(form1.ui.Label4->width()),
              QFontMetrics(form1.ui.Label4->font()).lineSpacing() + 2);
    form1.ui.Text2->setPlainText("Games By Mosswater Entertainment");
    // Plain text without a break is one paragraph, so any height beyond one line and the two
    // margins would mean that it wrapped.
    EXPECT_EQ(form1.ui.Text2->document()->documentLayout()->documentSize().height(),
              QFontMetrics(form1.ui.Text2->font()).lineSpacing() +
                  2 * form1.ui.Text2->document()->documentMargin())
        << "one line";
}

TEST(Readable, ATextBoxTurnedAwayKeepsItsNavyText)
{
    Form1Window form1;
    form1.show();
    const QColor navy(0, 0, 128);
    for (QTextEdit* box : {form1.ui.Text1, form1.ui.Text2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setPlainText("Tidal Dominion");
        // Qt draws a disabled control with the Disabled group of its palette, which is normally
        // grey, so navy has to be set for that group as well.
        box->setEnabled(false);
        EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Text), navy);
        // The palette alone does not prove what is painted, so the box is also rendered and its
        // pixels are examined.
        const QImage image = box->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Grey has equal channels and white is high in all three, so neither can have blue
                // above 80 with red and green below 60. Full navy passes, and so do the darker
                // pixels at smoothed letter edges.
                const QColor c = image.pixelColor(x, y);
                dark += c.blue() > 80 && c.red() < 60 && c.green() < 60;
            }
        // Asks for more than 30 such pixels, so a few stray ones do not count as text.
        EXPECT_GT(dark, 30) << "the text is drawn navy, not grey";
    }
}

} // namespace
