// The six windows against their declarations: frames, sizes, colours, fonts, every control,
// tab order and the main window's menu tree.
#include "catalogue/data_control.h"
#include "support/fixtures.h"
#include "ui/art_picture.h"
#include "ui/form1_window.h"
#include "ui/form2_window.h"
#include "ui/form3_window.h"
#include "ui/form4_window.h"
#include "ui/form5_window.h"
#include "ui/form6_window.h"
#include "ui/ss_command.h"
#include "ui/twips.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Builds each window afresh and compares what Qt reports about it with hand-written tables of
// expected values. The tables give each control's position in twips, and twips() turns that into
// pixels before comparison with the live geometry. windows() ties a factory, frame data, control
// table and Tab walk together, and the table-driven tests loop over it, while later tests build
// windows directly to check keys, menus, pictures and data binding. Every test runs on one fixture
// whose teardown fails if a top-level widget survives, so each window must be owned by its test.
// The colours and fonts stand above the tables because globals in one file are initialised top to
// bottom and the tables copy them.
const QColor teal(0, 128, 128), darkTeal(0, 64, 64), cyan(0, 192, 192), lightCyan(128, 255, 255),
    navy(0, 0, 128), yellow(255, 255, 0), olive(192, 192, 0), lightYellow(255, 255, 224),
    darkPurple(64, 0, 64), red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255), black(0, 0, 0);

// Expected font of a control. The family is compared with the name asked for, not with the face
// the system picks, so the tests do not depend on that font being installed.
struct Font {
    const char* family;
    qreal points;
    bool bold = false;
    bool italic = false;
};

// One declared control. Positions are in twips as declared; a missing font is the default one.
struct Control {
    const char* name;
    const char* kind;
    // Empty is the expectation for a control that shows no text and for a list or drive box that
    // starts without entries.
    const char* text = "";
    // These four have no default of their own, so a row that leaves one out silently expects zero.
    // Rows use designated initialisers, which must follow the order of the fields here; a new
    // field therefore has to be placed where the rows can name it in sequence.
    int left, top, width, height;
    // Unset means the colour is not compared at all, unlike a missing font, which is itself
    // checked. The same holds for fore.
    std::optional<QColor> back = {};
    // Expects the control not to fill its own background, so the window shows through. Leaving it
    // false checks nothing by itself.
    bool transparent = false;
    std::optional<QColor> fore = {};
    std::optional<Font> font = {};
    // Means hidden by the control's own state after the window is shown, not merely covered or
    // outside the edge.
    bool hidden = false;
    const char* accessible = ""; // its accessible name
};

const Font sans975{"MS Sans Serif", 9.75, true};
const Font sans12{"MS Sans Serif", 12, true};

// clang-format off
const std::vector<Control> form1Controls = {
    {.name = "List1", .kind = "GameList", .left = 420, .top = 4740, .width = 4110, .height = 1980,
     .back = navy, .fore = yellow, .accessible = "Game list"},
    {.name = "Text6", .kind = "DocumentView", .left = 135, .top = 735, .width = 9120, .height = 3270,
     .back = white, .fore = darkPurple, .font = Font{"MS Serif", 9.75}, .accessible = "Document text"},
    {.name = "Text2", .kind = "QTextEdit", .text = "Text2", .left = 420, .top = 4395, .width = 4110, .height = 360,
     .back = lightYellow, .fore = navy, .font = sans975, .accessible = "List heading"},
    {.name = "Command3D2", .kind = "SSCommand", .text = "&Cheats \\ Hints", .left = 4890, .top = 6285, .width = 1590,
     .height = 420, .fore = black, .font = sans975, .accessible = "Cheats \\ Hints"},
    {.name = "Label4", .kind = "QLabel", .text = "Label4", .left = 6420, .top = 4875, .width = 2745, .height = 345,
     .transparent = true, .fore = yellow, .font = sans975, .accessible = "Label4"},
    {.name = "Label5", .kind = "QLabel", .text = "Label5", .left = 2325, .top = 7035, .width = 1275, .height = 300,
     .hidden = true, .accessible = "Label5"},
    {.name = "Label6", .kind = "QLabel", .text = "Label6", .left = 6450, .top = 5280, .width = 2835, .height = 360,
     .transparent = true, .fore = yellow, .font = sans12, .accessible = "Label6"},
    {.name = "Label7", .kind = "QLabel", .text = "Label7", .left = 4305, .top = 7395, .width = 270, .height = 225,
     .hidden = true, .accessible = "Label7"},
    {.name = "Label8", .kind = "QLabel", .text = "Label8", .left = 6885, .top = 5730, .width = 1950, .height = 375,
     .transparent = true, .fore = yellow, .font = sans12, .accessible = "Label8"},
    {.name = "Text1", .kind = "QTextEdit", .text = "Text1", .left = 2100, .top = 315, .width = 7140, .height = 435,
     .back = lightYellow, .fore = navy, .font = sans12, .accessible = "Game title"},
    {.name = "Command3D1", .kind = "SSCommand", .text = "&Walkthrough", .left = 6570, .top = 6285, .width = 1500,
     .height = 420, .fore = black, .font = sans975, .accessible = "Walkthrough"},
    {.name = "Command3D3", .kind = "SSCommand", .text = "&Extras", .left = 8175, .top = 6285, .width = 1020,
     .height = 420, .fore = black, .font = sans975, .accessible = "Extras"},
    {.name = "Label14", .kind = "QLabel", .text = "Label14", .left = 720, .top = 7035, .width = 1290, .height = 225,
     .hidden = true, .accessible = "Label14"},
    {.name = "Label15", .kind = "QLabel", .text = "Label15", .left = 3795, .top = 7065, .width = 1485, .height = 180,
     .hidden = true, .accessible = "Label15"},
    {.name = "Label16", .kind = "QLabel", .text = "Label16", .left = 6075, .top = 7380, .width = 2115, .height = 255,
     .hidden = true, .accessible = "Label16"},
    {.name = "Command3D4", .kind = "SSCommand", .text = "Copy files", .left = 8175, .top = 5865, .width = 1020,
     .height = 345, .fore = red, .hidden = true, .accessible = "Copy files"},
    {.name = "FXLabel3", .kind = "FXLabel", .text = "FXLabel3", .left = 150, .top = 330, .width = 1950, .height = 420,
     .back = lightYellow, .fore = darkPurple, .font = sans975, .accessible = "FXLabel3"},
};

// CMDialog1 stands at 3360 / 15 = 224 pixels, beyond the 205 pixel width of the window, and is
// declared hidden as well. Shape1 surrounds the gauge: it spans 16 to 188 pixels across, the gauge
// 26 to 179.
const std::vector<Control> form2Controls = {
    {.name = "Command1", .kind = "QPushButton", .text = "&Cancel", .left = 1035, .top = 1095, .width = 975, .height = 375,
     .accessible = "Cancel"},
    {.name = "Label1", .kind = "QLabel", .text = "0%", .left = 225, .top = 795, .width = 375, .height = 255,
     .back = red, .fore = yellow, .accessible = "0%"},
    {.name = "Label2", .kind = "QLabel", .text = "100%", .left = 2430, .top = 810, .width = 495, .height = 255,
     .back = red, .fore = yellow, .accessible = "100%"},
    {.name = "Gauge1", .kind = "Gauge", .left = 390, .top = 225, .width = 2295, .height = 390, .fore = blue,
     .accessible = "Print progress"},
    {.name = "Shape1", .kind = "Shape", .left = 240, .top = 120, .width = 2580, .height = 615, .transparent = true,
     .accessible = "Gauge frame"},
    {.name = "CMDialog1", .kind = "CommonDialog", .left = 3360, .top = 1185, .width = 480, .height = 480,
     .hidden = true, .accessible = "Print dialog"},
};

const std::vector<Control> form4Controls = {
    {.name = "List2", .kind = "QListWidget", .left = 105, .top = 105, .width = 4920, .height = 3390,
     .back = navy, .fore = yellow, .font = sans975, .accessible = "Publisher list"},
    {.name = "Command1", .kind = "QPushButton", .text = "&Cancel", .left = 120, .top = 3615, .width = 1500, .height = 330,
     .back = teal, .accessible = "Cancel"},
    {.name = "Label1", .kind = "QLabel", .text = "Double-Click to Select", .left = 1995, .top = 3645, .width = 2670,
     .height = 315, .transparent = true, .fore = olive, .font = Font{"MS Sans Serif", 9.75, true, true},
     .accessible = "Double-Click to Select"},
};

// Dir1 and Drive1 carry no text, so the window must come up with both unfilled. The two buttons
// are 350 twips high, which gives 23 pixels because 23.33 is cut to a whole number.
const std::vector<Control> form5Controls = {
    {.name = "Dir1", .kind = "QListWidget", .left = 495, .top = 270, .width = 2760, .height = 1605,
     .accessible = "Directories"},
    {.name = "Drive1", .kind = "QComboBox", .left = 495, .top = 2055, .width = 2760, .height = 315,
     .accessible = "Drives"},
    {.name = "Command4", .kind = "QPushButton", .text = "&Exit", .left = 3750, .top = 735, .width = 1500, .height = 350,
     .back = darkTeal, .accessible = "Exit"},
    {.name = "Text2", .kind = "QLineEdit", .text = "Text2", .left = 3735, .top = 2055, .width = 3030, .height = 315,
     .accessible = "Destination directory"},
    {.name = "Command2", .kind = "QPushButton", .text = "&OK", .left = 3750, .top = 1215, .width = 1500, .height = 350,
     .back = teal, .accessible = "OK"},
    {.name = "Label2", .kind = "QLabel", .text = "Copy Hex Editor to:", .left = 3735, .top = 1770, .width = 2115,
     .height = 225, .back = teal, .fore = yellow, .accessible = "Copy Hex Editor to:"},
};

// The caption of Copyfiles has a leading space and a mnemonic mark, and both are compared exactly.
// Its accessible name has neither, so the two strings must be kept up separately.
const std::vector<Control> form6Controls = {
    {.name = "File1", .kind = "QListWidget", .left = 720, .top = 600, .width = 1725, .height = 2175,
     .back = teal, .fore = yellow, .accessible = "Utility files"},
    {.name = "Text1", .kind = "QLineEdit", .text = "Text1", .left = 150, .top = 3390, .width = 2955, .height = 330,
     .accessible = "Destination directory"},
    {.name = "Copyfiles", .kind = "QPushButton", .text = " &Copy files to:", .left = 150, .top = 2985, .width = 1290,
     .height = 315, .accessible = "Copy files to:"},
    {.name = "Command1", .kind = "QPushButton", .text = "C&ancel", .left = 2160, .top = 3000, .width = 885, .height = 300,
     .accessible = "Cancel"},
    {.name = "Label1", .kind = "QLabel", .text = "File Listing:", .left = 900, .top = 240, .width = 1395, .height = 255,
     .back = lightCyan, .fore = darkPurple, .font = sans975, .accessible = "File Listing:"},
};
// clang-format on

// One declared window: how to make it, its frame and its controls.
struct Window {
    const char* name;
    // A factory rather than a finished window, because a QWidget may be built only once a
    // QApplication exists and because each test needs a fresh one. The caller owns the result.
    std::function<std::unique_ptr<QWidget>()> make;
    bool borderless;
    bool sizable;
    QSize size; // outer size when borderless, else the client size
    // Read only for windows with a frame, so borderless rows leave it null.
    const char* caption;
    QColor back;
    // Points at one of the tables above, or is null for a window without controls, which the
    // control test then skips.
    const std::vector<Control>* controls;
    std::vector<const char*> tabWalk; // the focus as Tab moves it, from the first stop round
};

// Wraps the default constructor of a window class so that classes with nothing in common but
// QWidget fit one table column. Deleting through the base pointer is sound because the QObject
// destructor is virtual.
template<typename T> std::function<std::unique_ptr<QWidget>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

// Returns one shared table, built on the first call. The rows are filled by position, so the
// fields of Window and the rows must change together.
const std::vector<Window>& windows()
{
    // A row per window.
    // clang-format off
    static const std::vector<Window> all = {
        {"Form1", maker<Form1Window>(), true, false, {625, 469}, nullptr, white, &form1Controls,
         {"List1", "Text6", "Text2", "Command3D2", "Text1", "Command3D1", "Command3D3", "List1"}},
        {"Form2", maker<Form2Window>(), false, false, {205, 116}, "Printing ...", red, &form2Controls,
         {"Command1", "Command1"}},
        {"Form3", maker<Form3Window>(), true, false, {394, 276}, nullptr, white, nullptr, {}},
        {"Form4", maker<Form4Window>(), false, false, {341, 270}, "Publisher Listing", teal, &form4Controls,
         {"List2", "Command1", "List2"}},
        {"Form5", maker<Form5Window>(), false, false, {483, 184}, "", teal, &form5Controls,
         {"Dir1", "Drive1", "Command4", "Text2", "Command2", "Dir1"}},
        {"form6", maker<Form6Window>(), false, true, {215, 264}, "Utility", cyan, &form6Controls,
         {"File1", "Text1", "Copyfiles", "Command1", "File1"}},
    };
    // clang-format on
    return all;
}

bool isLabel(const QWidget* w) { return qobject_cast<const QLabel*>(w) != nullptr; }

// Gives the text a control holds, whatever its type, so that one comparison serves every row. A
// control of none of the types tried here reads as empty, which matches the default text of a row.
QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        return edit->toPlainText();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return edit->toPlainText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    // A filled list returns a marker that no row declares, so a list that starts with entries
    // fails the comparison instead of passing unseen.
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->count() ? QStringLiteral("<entries>") : QString();
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    return {};
}

// The colour a control fills its background with, and the colour of its text.
QColor backOf(QWidget* w)
{
    // Qt paints different kinds of widget from different palette roles, so the role must match the
    // kind: Window for labels, Button for push buttons and Base for lists and edit boxes. Reading
    // the wrong role would return an inherited colour.
    if (isLabel(w))
        return w->palette().color(QPalette::Window);
    if (qobject_cast<QPushButton*>(w))
        return w->palette().color(QPalette::Button);
    return w->palette().color(QPalette::Base);
}

// Picks the text colour by the same reasoning as backOf, but asks the controls with a colour
// property of their own first, since for them the palette is not the source.
QColor foreOf(QWidget* w)
{
    if (auto* command = qobject_cast<SSCommand*>(w))
        return command->foreColor();
    // The gauge is recognised by class name and read through Qt's property system, so this file
    // needs no header for it. Renaming the class or the property would go unnoticed by the
    // compiler and show up only as a failed colour.
    if (w->inherits("Gauge"))
        return w->property("foreColor").value<QColor>();
    if (isLabel(w))
        return w->palette().color(QPalette::WindowText);
    if (qobject_cast<QPushButton*>(w))
        return w->palette().color(QPalette::ButtonText);
    return w->palette().color(QPalette::Text);
}

// The area that control positions count from: the central widget of a main window.
QWidget* clientOf(QWidget* window)
{
    // The menu bar of a main window takes the top strip, and the central widget begins below it.
    // Counting from the window itself would put every control off by the height of that bar.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

// Qt's own tests check in cleanup() that no test left a window behind; so do these.
class Declarations : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Objects released with deleteLater() live until their event is handled. Handling those
        // events first keeps widgets already on their way out from being reported as left open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This list includes hidden windows, so closing or hiding one is not enough: it must be
        // destroyed. Windows held on the stack or by a unique_ptr in the test body are gone by
        // now, even when an ASSERT ended the test early.
        const QWidgetList left = QApplication::topLevelWidgets();
        QStringList names;
        for (QWidget* w : left)
            names << QString::fromLatin1(w->metaObject()->className()) + ":" + w->objectName();
        EXPECT_TRUE(left.isEmpty()) << "windows left open: " << names.join(", ").toStdString();
    }
};

TEST_F(Declarations, EveryWindowHasItsFrameSizeCaptionAndBackground)
{
    for (const Window& decl : windows()) {
        SCOPED_TRACE(decl.name);
        const std::unique_ptr<QWidget> w = decl.make();
        EXPECT_EQ(w->objectName(), decl.name);
        EXPECT_TRUE(w->isWindow());

        const Qt::WindowFlags flags = w->windowFlags();
        // None of the windows may offer a system menu or a minimise, maximise or close button,
        // with or without a frame. Each hint is tested alone so that a failure names the flag.
        for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            EXPECT_FALSE(flags.testFlag(absent)) << "flag " << std::hex << int(absent);
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), decl.borderless);
        if (!decl.borderless) {
            EXPECT_EQ(w->windowType(), Qt::Dialog);
            // This hint stops Qt from adding its usual set of title bar buttons. It is what lets a
            // framed dialog keep its title while the four hints tested above stay absent.
            EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
            EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
            EXPECT_EQ(w->windowTitle(), decl.caption);
            EXPECT_FALSE(qobject_cast<QDialog*>(w.get())->isModal());
        }

        // The size is read after showing because Qt may still adjust a window at that moment, for
        // instance to fit a layout or a minimum size.
        w->show();
        EXPECT_EQ(w->size(), decl.size);
        // A fixed size is expressed as equal minimum and maximum sizes, so those two are compared.
        // The sizable window needs them to differ; its ability to shrink and grow is tried out in
        // a test of its own.
        if (decl.sizable) {
            EXPECT_NE(w->minimumSize(), w->maximumSize());
        } else {
            EXPECT_EQ(w->minimumSize(), decl.size);
            EXPECT_EQ(w->maximumSize(), decl.size);
        }
        EXPECT_TRUE(w->autoFillBackground());
        EXPECT_EQ(w->palette().color(QPalette::Window), decl.back);
    }
}

// Runs every table row through the helpers above. A missing control ends the whole test, because
// the checks after it would use a null pointer; the other mismatches are recorded and the loop
// goes on.
TEST_F(Declarations, EveryControlAsDeclared)
{
    for (const Window& decl : windows()) {
        if (!decl.controls)
            continue;
        const std::unique_ptr<QWidget> window = decl.make();
        window->show();
        QWidget* client = clientOf(window.get());
        for (const Control& c : *decl.controls) {
            SCOPED_TRACE(std::string(decl.name) + "." + c.name);
            auto* w = window->findChild<QWidget*>(c.name);
            ASSERT_NE(w, nullptr);
            EXPECT_STREQ(w->metaObject()->className(), c.kind);
            // The lookup by name searches at every depth, so the parent is checked separately.
            // Without this, a control nested in some inner frame could match on geometry while
            // standing elsewhere in the window.
            EXPECT_EQ(w->parentWidget(), client);
            EXPECT_EQ(textOf(w), QString::fromUtf8(c.text));
            // All four numbers are converted one by one. List1, for example, is declared as 420,
            // 4740, 4110, 1980 twips and must come out as 28, 316, 274, 132 pixels.
            EXPECT_EQ(w->geometry(), QRect(twips(c.left), twips(c.top), twips(c.width), twips(c.height)));
            if (c.back) {
                EXPECT_EQ(backOf(w), *c.back);
                // A label normally leaves its background unpainted, so the right palette colour
                // would not be seen unless the fill is switched on too.
                if (isLabel(w)) {
                    EXPECT_TRUE(w->autoFillBackground());
                }
            }
            if (c.transparent) {
                EXPECT_FALSE(w->autoFillBackground());
            }
            if (c.fore) {
                EXPECT_EQ(foreOf(w), *c.fore);
            }
            if (c.font) {
                EXPECT_EQ(w->font().family(), c.font->family);
                EXPECT_DOUBLE_EQ(w->font().pointSizeF(), c.font->points);
                EXPECT_EQ(w->font().bold(), c.font->bold);
                EXPECT_EQ(w->font().italic(), c.font->italic);
            } else {
                // Qt sets this attribute on a widget that was given a font explicitly. A control
                // without a declared font must go on inheriting, so even an explicit font that
                // looks the same as the default fails here.
                EXPECT_FALSE(w->testAttribute(Qt::WA_SetFont)) << "a font of its own";
            }
            // Asks whether the control would be seen if its window were, which separates its own
            // hidden state from that of the window.
            EXPECT_EQ(w->isVisibleTo(window.get()), !c.hidden);
            // What a screen reader calls it; a label is called by the text it shows.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), c.accessible);
            // Labels, shapes and components never take the focus.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
            EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, control);
        }
    }
}

// Each walk names the starting control and then one control per key press, ending where it began
// to prove that the focus wraps. Form4, for example, lists List2, Command1, List2: three names,
// two presses. Form2 has a single stop, so one press must bring the focus back to the same button.
TEST_F(Declarations, TabMovesTheFocusInTheDeclaredOrder)
{
    for (const Window& decl : windows()) {
        if (decl.tabWalk.empty())
            continue;
        SCOPED_TRACE(decl.name);
        const std::unique_ptr<QWidget> window = decl.make();
        window->show();
        window->activateWindow();
        // Qt reports a focus widget only for the active window. Going on without this wait could
        // leave focusWidget() null, and the lines below use it directly.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto* first = window->findChild<QWidget*>(decl.tabWalk.front());
        first->setFocus(Qt::OtherFocusReason);
        QStringList walk{QApplication::focusWidget()->objectName()};
        for (size_t i = 1; i < decl.tabWalk.size(); ++i) {
            // The key goes to whichever widget has the focus now, so the target is asked for anew
            // on each round. A text box that took Tab as a character would keep the focus, and its
            // name would appear twice in the walk.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walk << QApplication::focusWidget()->objectName();
        }
        QStringList expected;
        for (const char* name : decl.tabWalk)
            expected << name;
        // Whole walks are compared rather than single steps, so a failure prints the full path the
        // focus took.
        EXPECT_EQ(walk, expected);
    }
}

TEST_F(Declarations, DefaultButtonsAndPlainLists)
{
    Form2Window form2;
    Form4Window form4;
    Form5Window form5;
    Form6Window form6;
    for (QWidget* window : std::initializer_list<QWidget*>{&form2, &form4, &form5, &form6}) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            SCOPED_TRACE(window->objectName().toStdString() + "." + button->objectName().toStdString());
            // Two buttons are expected to be the default: Command2 on Form5 and Copyfiles on
            // form6. The windows are not shown in this test, so it sees the state set at
            // construction.
            const bool declaredDefault = button == form5.ui.Command2 || button == form6.ui.Copyfiles;
            EXPECT_EQ(button->isDefault(), declaredDefault);
        }
    }
    for (QListWidget* list : {form4.ui.List2, form5.ui.Dir1, form6.ui.File1}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_FALSE(list->isSortingEnabled());
        // Added in reverse alphabetical order on purpose: if the list sorted its entries, "a"
        // would be first. The same two entries are used on List1 below.
        list->addItems({"b", "a"});
        EXPECT_EQ(list->item(0)->text(), "b");
    }
    Form1Window form1;
    EXPECT_EQ(form1.ui.List1->selectionMode(), QAbstractItemView::SingleSelection);
    form1.ui.List1->append({"b", "a"});
    EXPECT_EQ(form1.ui.List1->text(0), "b");
    // With this set, the view takes the size of one row for all of them instead of measuring each,
    // which holds only as long as rows do not differ in height.
    EXPECT_TRUE(form1.ui.List1->uniformItemSizes());
}

// A dialog answers Enter by clicking its default button, so the test counts clicks while sending
// both Enter keys. It covers the two sides of Qt's behaviour: no button may be a candidate before
// showing, and none may have become the default afterwards.
TEST_F(Declarations, EnterPressesNoButtonOfTheWindowsWithoutADefault)
{
    // Qt would make a dialog's first button its default once shown; these two declare none.
    Form2Window form2;
    Form4Window form4;
    // Gives the list rows to work with, so Enter is tried on a filled list as in use.
    form4.ui.List2->addItems({"Quillon Soft", "D'Arcy & Sons"});
    for (QDialog* dialog : std::initializer_list<QDialog*>{&form2, &form4}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        int pressed = 0;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
            QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
        }
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // On Form4 the key starts in the list and reaches the dialog only if the list lets it
        // through. On Form2 it is sent to the dialog directly, because the one control there that
        // takes the focus is the button under test.
        QWidget* target = dialog == &form4 ? static_cast<QWidget*>(form4.ui.List2) : dialog;
        target->setFocus();
        // Return on the main keyboard and Enter on the keypad are separate keys in Qt, and a
        // dialog reacts to both.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, 0);
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        dialog->hide();
    }
}

// QDialog by default treats Escape as a rejection, which hides the dialog and emits rejected().
// Both effects are checked, since a handler could suppress one and leave the other.
TEST_F(Declarations, EscapeLeavesEveryDialogOpen)
{
    Form2Window form2;
    Form4Window form4;
    Form5Window form5;
    Form6Window form6;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&form2, &form4, &form5, &form6}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        bool rejected = false;
        QObject::connect(dialog, &QDialog::rejected, [&] { rejected = true; });
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A dialog may have no focused widget, and then the key goes to the dialog itself.
        // Otherwise it starts at the focused child, so a child that handles Escape in some way is
        // covered as well.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(rejected);
        dialog->hide();
    }
}

TEST_F(Declarations, TheUtilityDialogKeepsItsControlsInPlaceWhenResized)
{
    Form6Window form6;
    form6.show();
    std::vector<QRect> before;
    // Only direct children are recorded. Inner parts such as the viewport of a list belong to
    // their control and are not placed by the window.
    const auto controls = form6.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls)
        before.push_back(w->geometry());
    // One size is larger than the initial 215 by 264 and one is smaller. At 120 by 100 the list,
    // which reaches from 48 to 163 pixels across, no longer fits, and it must be cut off rather
    // than moved or shrunk.
    for (QSize size : {QSize(400, 420), QSize(120, 100)}) {
        form6.resize(size);
        // Lets pending layout and resize events run, so a control that would move has moved before
        // the comparison.
        QCoreApplication::processEvents();
        // Confirms that the requested size was really taken. If a minimum size held the window
        // back, the geometry checks below would prove little.
        EXPECT_EQ(form6.size(), size);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(controls[qsizetype(i)]->geometry(), before[i])
                << controls[qsizetype(i)]->objectName().toStdString();
    }
}

TEST_F(Declarations, ThePrintWindowStandsAtItsDesignPosition)
{
    Form2Window form2;
    form2.show();
    EXPECT_EQ(form2.pos(), QPoint(230, 189));
    // The print-dialog component is never seen, whatever is asked of it.
    form2.ui.CMDialog1->show();
    // The parent window is on screen at this point, so the result is due to the component itself
    // and not to a hidden parent.
    EXPECT_FALSE(form2.ui.CMDialog1->isVisible());
}

TEST_F(Declarations, TwipsAreFifteenToThePixel)
{
    EXPECT_EQ(twips(420), 28);
    EXPECT_EQ(twips(9375), 625);
    EXPECT_EQ(twips(350), 23); // the one declared size that is not a whole pixel
    Form1Window form1;
    EXPECT_EQ(form1.ui.List1->geometry(), QRect(28, 316, 274, 132));
}

// ---- the main window ----

TEST_F(Declarations, MainWindowControlsLieInTheClientAreaOverTheBackground)
{
    Form1Window form1;
    form1.show();
    QWidget* client = form1.centralWidget();
    EXPECT_EQ(client, form1.ui.centralwidget);
    // The declared 469 pixels are the height of the whole window, so the client area gets what the
    // menu bar leaves. The bar's height depends on style and font and is therefore read, not
    // written as a number.
    EXPECT_EQ(client->geometry(), QRect(0, form1.menuBar()->height(), 625, 469 - form1.menuBar()->height()));
    EXPECT_TRUE(form1.menuBar()->isVisible());
    // A native menu bar would live outside the window on some platforms and take no space in it,
    // which would upset the split of the height checked above.
    EXPECT_FALSE(form1.menuBar()->isNativeMenuBar());

    // White behind the picture, which fills the client area when the art is there; the client
    // paints it all itself (how is in CustomControls.PictureWidget...).
    EXPECT_TRUE(client->testAttribute(Qt::WA_OpaquePaintEvent));
    // The opaque attribute tells Qt not to clear the widget before painting, so the white of the
    // palette appears only where the widget paints it.
    EXPECT_EQ(client->palette().color(QPalette::Window), white);
    const QPixmap art = artPicture("background");
    EXPECT_EQ(form1.ui.centralwidget->picture().isNull(), art.isNull());
    if (!art.isNull()) {
        EXPECT_EQ(art.size(), QSize(630, 470));
        // Compared as images because QPixmap has no equality operator; QImage compares the
        // contents.
        EXPECT_EQ(form1.ui.centralwidget->picture().toImage(), art.toImage());
    }
    EXPECT_EQ(form1.windowIcon().isNull(), artPicture("icon").isNull());

    // Label16 is hidden and lies below the lower edge besides, so it is never seen.
    EXPECT_GE(form1.ui.Label16->y(), client->height());
    for (const Control& c : form1Controls) {
        if (c.hidden)
            continue;
        QWidget* w = form1.findChild<QWidget*>(c.name);
        // List1 reaches lowest, to 316 + 132 = 448 pixels. That leaves at most 469 - 448 = 21
        // pixels for the menu bar before this check fails.
        EXPECT_TRUE(client->rect().contains(w->geometry())) << c.name;
    }
}

// Other tests accept missing art as long as the window agrees with artPicture(); here the three
// pictures must exist. An unknown name has to give a null pixmap, which is the value those other
// tests rely on.
TEST_F(Declarations, TheArtIsBuiltInAtItsDeclaredSizes)
{
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {{"background", {630, 470}}, {"splash", {395, 277}}, {"icon", {32, 32}}};
    for (const auto& p : pictures) {
        const QPixmap art = artPicture(p.name);
        ASSERT_FALSE(art.isNull()) << p.name;
        EXPECT_EQ(art.size(), p.size) << p.name;
    }
    EXPECT_TRUE(artPicture("icon").hasAlphaChannel());
    EXPECT_TRUE(artPicture("no such picture").isNull());
}

TEST_F(Declarations, TheSplashWindowShowsItsPictureOverWhite)
{
    Form3Window form3;
    // With no child widgets, the picture has to be held by the window itself.
    EXPECT_TRUE(form3.findChildren<QWidget*>().isEmpty());
    const QPixmap art = artPicture("splash");
    EXPECT_EQ(form3.picture().isNull(), art.isNull());
}

TEST_F(Declarations, MainWindowTextBoxes)
{
    Form1Window form1;
    form1.show();
    Ui::Form1& ui = form1.ui;

    EXPECT_TRUE(ui.Text6->text().isEmpty());
    EXPECT_EQ(ui.Text6->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(ui.Text6->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The bar must show although the text is still empty, as the policy demands. The window was
    // shown first because isVisible() is false for any child of a hidden window.
    EXPECT_TRUE(ui.Text6->verticalScrollBar()->isVisible());
    for (QTextEdit* box : {ui.Text1, ui.Text2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(box->acceptRichText());
    }
    // The declared arrow pointer is the viewport's, where the mouse actually is.
    for (QAbstractScrollArea* box :
         std::initializer_list<QAbstractScrollArea*>{ui.Text6, ui.Text2, ui.Text1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->viewport()->cursor().shape(), Qt::ArrowCursor);
        // QTextEdit can change the viewport's pointer in response to mouse movement, so the shape
        // is checked again after a move.
        QTest::mouseMove(box->viewport(), QPoint(20, 10));
        EXPECT_EQ(box->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    // Text2 centres whatever text it is given later; Text1 does not.
    for (const char* heading : {"All Games", "Arcade Games"}) {
        // The text is emptied first because clearing can drop paragraph formatting. The centring
        // must survive that and also apply to the second heading.
        ui.Text2->setPlainText(QString());
        ui.Text2->setPlainText(heading);
        const int textWidth = ui.Text2->fontMetrics().horizontalAdvance(heading);
        const int left = ui.Text2->cursorRect(QTextCursor(ui.Text2->document())).x();
        // Half of the space left over is the expected start of the text: with a viewport of 270
        // pixels and a heading of 70, that is (270 - 70) / 2 = 100. A few pixels are allowed for
        // margins and rounding.
        const int expected = (ui.Text2->viewport()->width() - textWidth) / 2;
        EXPECT_NEAR(left, expected, 6) << heading;
    }
    ui.Text1->setPlainText("Velma");
    // A cursor made from the document starts at position 0, so its x is where the text begins.
    // Left-aligned text begins within the margin.
    EXPECT_LT(ui.Text1->cursorRect(QTextCursor(ui.Text1->document())).x(), 10);
}

TEST_F(Declarations, TheDataControlIsDeclaredOnTheMainWindow)
{
    Form1Window form1;
    auto* data = form1.findChild<catalogue::DataControl*>("Data1");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, form1.Data1);
    // The data control is a plain QObject, so it is not part of the widget lists or of the table
    // of controls for this window.
    EXPECT_FALSE(data->isWidgetType());
    EXPECT_EQ(data->property("caption").toString(), "Data1");
    EXPECT_EQ(data->databaseName(), "D:\\VEL_MA\\TARVOLIN.MDB");
    EXPECT_EQ(data->recordSource(), "tarvolin");
    EXPECT_EQ(data->property("connect").toString(), "");
    EXPECT_FALSE(data->property("exclusive").toBool());
    // Declared "not read-only", but nothing ever writes to the catalogue, and it says so.
    EXPECT_TRUE(data->property("readOnly").toBool());
}

TEST_F(Declarations, BoundLabelsFollowTheCurrentRow)
{
    // Declared before the window so that it is destroyed after it. The window and its data control
    // are gone before the directory is removed, which matters on systems that refuse to delete an
    // open file.
    QTemporaryDir dir;
    const QString file = dir.filePath("TARVOLIN.MDB");
    // The two rows complement each other: cheats is absent here but present in the second, and the
    // reverse holds for walkthru, utilities and publisher. Absent values must show as empty text.
    // The trailing spaces in utilities, the quotes and the ampersand must come through unchanged.
    testing_support::Game first{.title = "Velma's Revenge",
                                .category = "Adventure",
                                .winordos = "DOS",
                                .overview = "VELMA",
                                .walkthru = "VELMAW",
                                .cheats = std::nullopt,
                                .utilities = "TOOL  ",
                                .publisher = "D'Arcy & Sons"};
    testing_support::Game second{.title = "Space Ace",
                                 .category = "Arcade",
                                 .winordos = "Windows",
                                 .overview = "ACE",
                                 .walkthru = std::nullopt,
                                 .cheats = "ACEC",
                                 .utilities = std::nullopt,
                                 .publisher = std::nullopt};
    ASSERT_TRUE(testing_support::writeCatalogue(file, {first, second}));

    Form1Window form1;
    form1.Data1->setDatabaseName(file);
    // Descending titles put "Velma's Revenge" before "Space Ace", which fixes which row is current
    // first.
    form1.Data1->setRecordSource("select * from tarvolin order by title desc");
    ASSERT_TRUE(form1.Data1->refresh());
    const Ui::Form1& ui = form1.ui;
    struct Bound {
        QLabel* label;
        QString first;
        QString second;
    };
    // Pairs each label with its expected text on the first and second row. The labels do not
    // follow the order of the fields: Label5 shows the title, for example, and Label4 the
    // publisher.
    const std::vector<Bound> bound = {
        {ui.Label5, "Velma's Revenge", "Space Ace"},
        {ui.Label4, "D'Arcy & Sons", ""},
        {ui.Label6, "Adventure", "Arcade"},
        {ui.Label8, "DOS", "Windows"},
        {ui.Label7, "VELMA", "ACE"},
        {ui.Label14, "VELMAW", ""},
        {ui.Label15, "", "ACEC"},
        {ui.Label16, "TOOL  ", ""},
    };
    for (const Bound& b : bound)
        EXPECT_EQ(b.label->text(), b.first) << b.label->objectName().toStdString();
    // Nothing else is called after the move, so the labels must update by themselves when the
    // current row changes.
    form1.Data1->moveNext();
    for (const Bound& b : bound)
        EXPECT_EQ(b.label->text(), b.second) << b.label->objectName().toStdString();
    // Past the end nothing is current: the labels are empty, the unbound ones untouched.
    form1.Data1->moveNext();
    for (const Bound& b : bound)
        EXPECT_EQ(b.label->text(), "") << b.label->objectName().toStdString();
    EXPECT_EQ(ui.FXLabel3->text(), "FXLabel3");
}

// One row per menu entry in display order; level 1 is the menu bar.
struct MenuEntry {
    int level;
    const char* name;
    const char* caption;
    bool separator = false;
    bool submenu = false;
};

// Lists the tree depth first, each submenu followed directly by its entries one level deeper.
// Names and captions are compared exactly, ampersands included, so a changed action needs its row
// changed as well.
std::vector<MenuEntry> declaredMenus()
{
    return {
        {1, "options", "&File", false, true},
        {2, "print", "&Print Text"},
        {2, "hyph", "-", true},
        {2, "Hexeditor", "&Install Hex Editor"},
        {2, "hyphen3", "-", true},
        {2, "view_cat", "View &Catalog"},
        {2, "vfw11e", "Install &Video for Windows"},
        {2, "hyphe", "-", true},
        {2, "exit", "&Exit"},
        {1, "List", "&List", false, true},
        {2, "Allgame", "All &Games"},
        {2, "Category", "by &Category", false, true},
        {3, "Action", "Action"},
        {3, "Adventure", "Adventure"},
        {3, "Arcade", "Arcade"},
        {3, "Mind", "Mind"},
        {3, "Puzzle", "Puzzle"},
        {3, "Role_playing", "Role Playing"},
        {3, "Simulation", "Simulation"},
        {3, "Sports", "Sports"},
        {3, "Strategy", "Strategy"},
        {2, "Operating", "by &Operating system", false, true},
        {3, "dos", "DOS"},
        {3, "Windows", "Windows"},
        {2, "Publisher", "by &Publisher"},
        {1, "help", "&Help", false, true},
        {2, "troubleshoting", "&Troubleshoting"},
        {2, "hyphen", "-", true},
        {2, "hexhelp", "&Hex Editor"},
        {2, "hypen4", "-", true},
        {2, "about", "&About"},
    };
}

// Writes one line of text per entry, a submenu before its contents, so the result lines up with
// declaredMenus(). For example, the first two lines are 1 options "&File" menu and 2 print "&Print
// Text". Entries that open no submenu, separators among them, are also gathered in items for the
// checks by name.
void walkMenu(const QList<QAction*>& actions, int level, QStringList& out, std::vector<QAction*>& items)
{
    for (QAction* a : actions) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->isVisible());
        if (QMenu* menu = a->menu()) {
            // The declared name of a submenu belongs to the QMenu, while for other entries it
            // belongs to the action, hence the two sources of the name.
            out << QString("%1 %2 \"%3\" menu").arg(level).arg(menu->objectName(), a->text());
            walkMenu(menu->actions(), level + 1, out, items);
        } else {
            // A separator is written with "-" whatever text its action holds, because that is the
            // caption its row declares.
            out << QString("%1 %2 \"%3\"%4")
                       .arg(level)
                       .arg(a->objectName(), a->isSeparator() ? QString("-") : a->text(),
                            a->isSeparator() ? QString(" separator") : QString());
            items.push_back(a);
        }
    }
}

TEST_F(Declarations, TheMenuTreeAsDeclared)
{
    Form1Window form1;
    QStringList shown;
    std::vector<QAction*> items;
    walkMenu(form1.menuBar()->actions(), 1, shown, items);

    QStringList expected;
    for (const MenuEntry& e : declaredMenus()) {
        if (e.submenu)
            expected << QString("%1 %2 \"%3\" menu").arg(e.level).arg(e.name, e.caption);
        else
            expected << QString("%1 %2 \"%3\"%4")
                            .arg(e.level)
                            .arg(e.name, e.caption, e.separator ? " separator" : "");
    }
    EXPECT_EQ(shown, expected);

    // Every item is reachable by its declared name; only All Games has a check mark, set at start.
    for (QAction* item : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        // Looking an item up by name must return that same action, which would fail if an earlier
        // child shared its name.
        EXPECT_EQ(form1.findChild<QAction*>(item->objectName()), item);
        EXPECT_EQ(item->isCheckable(), item == form1.ui.Allgame);
    }
    EXPECT_TRUE(form1.ui.Allgame->isChecked());
    EXPECT_EQ(form1.ui.Category->objectName(), "Category");
    EXPECT_EQ(form1.ui.Operating->menuAction()->text(), "by &Operating system");
}

TEST_F(Declarations, TheCopyFilesButtonIsHiddenAndTheRestIdleAtStart)
{
    Form1Window form1;
    form1.show();
    // The window is shown, so a false result here comes from the button and not from its parent.
    EXPECT_FALSE(form1.ui.Command3D4->isVisible());
    for (SSCommand* button : {form1.ui.Command3D1, form1.ui.Command3D2, form1.ui.Command3D3}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->font3D(), 0);
    }
}

} // namespace
