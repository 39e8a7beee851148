#include "ui/window_setup.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QWidget>

namespace window_setup {

Qt::WindowFlags dialogFrame()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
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
