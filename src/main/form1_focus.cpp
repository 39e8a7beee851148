#include "main/form1_focus.h"

#include "ui/game_list.h"
#include "ui/ss_command.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace {

// List1 is a single-selection list box: a selection, once made, only moves to another entry.
// Qt's single selection also lets Ctrl+click, Ctrl+Space or a click past the last entry take it
// away, while the title and text still show the game.
class SelectionThatOnlyMoves : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        const bool selects = (command & Select) && !selection.isEmpty();
        if (hasSelection() && (command & (Clear | Deselect | Toggle)) && !selects)
            return;
        QItemSelectionModel::select(selection, command);
    }
};

bool isMouseButtonEvent(QEvent::Type t)
{
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick;
}

} // namespace

Form1Focus::Form1Focus(const Controls& controls, Handlers handlers, QObject* parent)
    : QObject(parent), m_controls(controls), m_handlers(std::move(handlers))
{
    GameList* list = m_controls.list;
    QItemSelectionModel* qtSelection = list->selectionModel();
    list->setSelectionModel(new SelectionThatOnlyMoves(list->model(), list));
    delete qtSelection;
    // A selection made by mouse, keyboard or the program shows the game; a click on the entry
    // already selected shows it again, as a list box reports a click.
    connect(list, &GameList::entrySelectionChanged, this, [this] {
        if (m_controls.list->isSelected(m_controls.list->currentRow())) {
            m_pressSelected = true;
            if (m_keyOnList)
                takeOwedGain();
            m_handlers.listClick();
        }
    });
    connect(list, &GameList::entryClicked, this, [this](int row) {
        if (!m_pressSelected && m_controls.list->isSelected(row))
            m_handlers.listClick();
    });
    m_listArea = list->viewport();
    m_listArea->installEventFilter(this);
    list->installEventFilter(this);
    for (size_t i = 0; i < m_controls.textBoxes.size(); ++i) {
        // Only the keyboard reaches a text box through Qt (Tab, and moveOn decides first);
        // a press is ours to answer.
        QWidget* box = m_controls.textBoxes[i];
        box->setFocusPolicy(Qt::TabFocus);
        box->installEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(box)) {
            m_textBoxAreas[i] = area->viewport();
            m_textBoxAreas[i]->installEventFilter(this);
        }
    }
    for (SSCommand* b : m_controls.documentButtons)
        connect(b, &SSCommand::lostFocus, this, [this, b] { m_handlers.buttonLostFocus(b); });
}

bool Form1Focus::isTextBox(const QObject* o) const
{
    for (const QWidget* box : m_controls.textBoxes)
        if (o == box)
            return true;
    return false;
}

bool Form1Focus::isNewGain(Qt::FocusReason reason)
{
    // The focus coming back where it was: its window active again (a dialog or message box
    // closed, another program left), a menu or popup closed, the menu bar's keyboard mode left.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

bool Form1Focus::isDocumentBox(const QObject* o) const { return o == m_controls.textBoxes[2]; }

bool Form1Focus::listViewportEvent(QEvent* e)
{
    // Only the left button selects; the others neither select nor show a game.
    if (isMouseButtonEvent(e->type()) && static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
        return true;
    if (e->type() == QEvent::MouseMove) {
        const Qt::MouseButtons held = static_cast<QMouseEvent*>(e)->buttons();
        if (held != Qt::NoButton && !(held & Qt::LeftButton))
            return true;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        m_pressSelected = false;
        takeOwedGain();
    }
    return false;
}

void Form1Focus::takeOwedGain()
{
    if (!m_gainOwed)
        return;
    m_gainOwed = false;
    m_handlers.listGotFocus();
}

bool Form1Focus::textBoxPressed(QWidget* box, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    // A click in Text6 selects text and leaves the focus where it was; in Text1 or Text2 it is
    // a gain of focus, as a click gives it to a text box.
    if (isDocumentBox(box))
        return false;
    handOn(box, false);
    return true;
}

bool Form1Focus::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_listArea)
        return listViewportEvent(e);
    for (size_t i = 0; i < m_textBoxAreas.size(); ++i)
        if (watched == m_textBoxAreas[i])
            return textBoxPressed(m_controls.textBoxes[i], e);
    if (e->type() == QEvent::FocusIn) {
        if (watched == m_controls.list) {
            m_gainOwed = !isNewGain(static_cast<QFocusEvent*>(e)->reason());
            if (!m_gainOwed)
                m_handlers.listGotFocus();
        } else if (isTextBox(watched) && !m_handingOn) {
            handOn(static_cast<QWidget*>(watched),
                   static_cast<QFocusEvent*>(e)->reason() == Qt::BacktabFocusReason);
            // Qt announces this box once its FocusIn returns.
            announceFocusLater(QApplication::focusWidget());
        }
    } else if (watched == m_controls.list && e->type() == QEvent::FocusOut) {
        m_gainOwed = false;
        m_keyOnList = false;
    } else if (watched == m_controls.list &&
               (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        m_keyOnList = e->type() == QEvent::KeyPress;
    }
    return false;
}

bool Form1Focus::moveOn(bool next)
{
    QWidget* from = m_controls.window->focusWidget();
    if (!from || m_handingOn)
        return false;
    QWidget* box = nextAfter(from, !next, false);
    if (!box || !isTextBox(box))
        return false;
    handOn(box, !next);
    return true;
}

void Form1Focus::announceFocusLater(QWidget* holder)
{
    if (!holder)
        return;
    QMetaObject::invokeMethod(
        this,
        [holder = QPointer<QWidget>(holder)] {
            if (holder && holder->hasFocus()) {
                QAccessibleEvent focus(holder, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        },
        Qt::QueuedConnection);
}

QWidget* Form1Focus::nextAfter(QWidget* from, bool backwards, bool passTextBoxes) const
{
    QWidget* w = from;
    for (int guard = 0; guard < 1000; ++guard) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (w == from)
            return nullptr;
        if (w->window() == m_controls.window && !(passTextBoxes && isTextBox(w)) && w->isEnabled() &&
            w->isVisibleTo(m_controls.window) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

void Form1Focus::handOn(QWidget* box, bool backwards)
{
    // The focus is moved first, by us: a box disabled while it holds the focus would have the
    // toolkit move it while the box is half disabled, and onto the next text box.
    QWidget* target = nextAfter(box, backwards, true);
    m_handingOn = true;
    if (target)
        target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else if (box->hasFocus())
        box->clearFocus();
    if (!isDocumentBox(box))
        box->setEnabled(false);
    m_handingOn = false;
}
