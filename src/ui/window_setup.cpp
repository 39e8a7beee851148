#include "ui/window_setup.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

namespace window_setup {

Qt::WindowFlags dialogFrame()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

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

} // namespace window_setup
