/*
 * Sets the frame, colours, fonts, pointers and position of windows from code, and takes the Escape
 * key from them. The free functions keep no state, while PlaceWhenShown stays attached to its
 * window as an event filter and moves it on later show and activation events.
 */
#include "ui/window_setup.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace window_setup {

Qt::WindowFlags dialogFrame() { return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; }

void setDialogLook(QWidget* window, std::initializer_list<QWidget*> ownColours,
                   std::initializer_list<QWidget*> boldCaptions)
{
    QPalette teal = window->palette();
    teal.setColor(QPalette::Window, QColor(0, 128, 128));
    teal.setColor(QPalette::WindowText, QColor(255, 255, 0));
    window->setPalette(teal);
    window->setAutoFillBackground(true);
    for (QWidget* w : ownColours)
        w->setPalette(QPalette());
    for (QWidget* w : boldCaptions) {
        QFont bold = w->font();
        bold.setBold(true);
        w->setFont(bold);
    }
}

void setPointSize(qreal points, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets) {
        QFont f = w->font();
        f.setPointSizeF(points);
        w->setFont(f);
    }
}

void setArrowPointer(std::initializer_list<QAbstractScrollArea*> boxes)
{
    for (QAbstractScrollArea* box : boxes) {
        // The box's own pointer covers its frame, the viewport's the text area; each is a widget
        // with a cursor of its own.
        box->setCursor(Qt::ArrowCursor);
        box->viewport()->setCursor(Qt::ArrowCursor);
    }
}

bool swallowEscape(QKeyEvent* e)
{
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Escape) {
        e->accept();
        return true;
    }
    return false;
}

// Made a child of the window, so it is deleted with it and needs no other owner.
PlaceWhenShown::PlaceWhenShown(QWidget* window, Rule rule, When when)
    : QObject(window), m_window(window), m_rule(std::move(rule)), m_when(when)
{
    window->installEventFilter(this);
}

void PlaceWhenShown::place()
{
    const QPoint at = m_rule(m_window->frameGeometry().size());
    if (m_window->frameGeometry().topLeft() != at)
        m_window->move(at);
}

bool PlaceWhenShown::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_window) {
        // With FirstShow a later show leaves m_pending as it is, so once the first activation has
        // passed the window is not moved again.
        if (e->type() == QEvent::Show && !(m_shown && m_when == When::FirstShow)) {
            m_shown = true;
            m_pending = true;
            place();
        } else if (e->type() == QEvent::WindowActivate && m_pending) {
            // Cleared on the first activation, so that a window the user has since moved stays put
            // when it is activated again.
            m_pending = false;
            place();
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace window_setup
