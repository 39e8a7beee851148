#pragma once
// List1's click and the focus rules of the main window: the list's gain of focus, the text
// boxes that pass the focus on, and the document buttons' loss of focus. Qt reports focus and
// selection in its own terms; this unit turns them into the events the window's behaviour
// handles, and it is the one place that knows the order in which Qt sends them.
//
// The order relied on:
// - A left press on List1: QApplication gives the list the focus (FocusIn, MouseFocusReason)
//   before it delivers the press, so the heading is set before the press selects. Our filter
//   on the viewport sees the press before the view does (the latest filter runs first); the
//   view then selects, entrySelectionChanged arrives while the press is handled, and
//   entryClicked comes with the release, after it.
// - Keys and the program's setCurrentRow select inside the call: entrySelectionChanged.
// - A list that takes the focus with nothing selected makes an entry current without selecting
//   it: that is no selection and shows no game.
// - Focus that comes back arrives with its own reasons: ActiveWindowFocusReason when the window
//   is active again (also onto the next control when the one that held it went away meanwhile),
//   PopupFocusReason when a menu closes, MenuBarFocusReason when the menu bar's keyboard mode
//   ends where it began. The document buttons' lostFocus leaves out the same (SSCommand).
// - FocusIn reaches a widget inside QWidget::setFocus; disabling the widget that holds the
//   focus makes Qt move it to the next one in the chain first.
// - Qt announces a gain of focus to a screen reader after the FocusIn it sends, so a text box
//   that passes the focus on from its FocusIn would be announced last, over the control that
//   holds the focus. The text boxes therefore never take Qt's focus from the user: Tab and
//   Shift+Tab (Form1::focusNextPrevChild) and a click ask this unit first, and the box passes
//   the focus on without holding it. A click in Text6 is no gain at all: the focus stays. Focus given to a
//   box any other way (a program's setFocus, a screen reader's) is passed on from its FocusIn, and the
//   control that ends with it is announced again once Qt's own announcement of the box has gone out.
//
// States: pressSelected (the press being handled has already shown the entry it selected),
// handingOn (a text box is moving the focus on; the focus events this causes are ours),
// gainOwed (the list holds focus that only came back to it: the user's first click in it, or
// key that selects in it, is its gain, so that the heading follows the game then shown) and
// keyOnList (a key press on the list is being handled).
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QEvent;
class GameList;
class QWidget;
class SSCommand;

class Form1Focus : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QWidget* window = nullptr;
        GameList* list = nullptr; // List1
        std::array<QWidget*, 3> textBoxes{}; // Text1, Text2, Text6
        std::array<SSCommand*, 3> documentButtons{};
    };
    struct Handlers {
        // An entry of List1 became selected, or the selected entry was clicked again.
        std::function<void()> listClick;
        // The user moved the input focus to List1 (Tab, a click, a key). Focus that only comes
        // back to it, when its window is active again or a menu closes, is no new gain.
        std::function<void()> listGotFocus;
        // A document button lost the input focus.
        std::function<void(SSCommand*)> buttonLostFocus;
    };

    Form1Focus(const Controls& controls, Handlers handlers, QObject* parent = nullptr);

    // Tab (next) or Shift+Tab from the control that holds the focus. When a text box is next in
    // that direction it has its gain of focus here and the focus moves past it; false when the
    // next control is no text box, and Qt's own move stands.
    bool moveOn(bool next);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static bool isNewGain(Qt::FocusReason reason);
    bool isTextBox(const QObject* o) const;
    bool isDocumentBox(const QObject* o) const;
    bool listViewportEvent(QEvent* e);
    void takeOwedGain();
    bool textBoxPressed(QWidget* box, QEvent* e);
    // A text box's gain of focus: Text1 and Text2 are disabled for good, and the focus moves
    // on. (Text6 is disabled only while it holds the focus, which it gives up at once.)
    void handOn(QWidget* box, bool backwards);
    // The next control in the tab order that takes the focus; passing over the text boxes, or
    // not. Passed over, they would pass the focus on in their turn.
    QWidget* nextAfter(QWidget* from, bool backwards, bool passTextBoxes) const;
    void announceFocusLater(QWidget* holder);

    Controls m_controls;
    Handlers m_handlers;
    QWidget* m_listArea = nullptr;
    std::array<QWidget*, 3> m_textBoxAreas{}; // the text boxes' viewports, which take the mouse
    bool m_pressSelected = false;
    bool m_handingOn = false;
    bool m_gainOwed = false;
    bool m_keyOnList = false;
};
