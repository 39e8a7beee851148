#include "ui/shape.h"

#include <QPainter>
#include <algorithm>

Shape::Shape(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Only the outline is drawn; what lies behind shows through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setBorderWidth(int width)
{
    m_borderWidth = std::max(width, 0);
    update();
}

void Shape::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const int w = std::min({m_borderWidth, r.width() / 2, r.height() / 2});
    if (w <= 0)
        return;
    // Four filled strips keep the border inside the bounds at any width.
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), m_borderColor);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), m_borderColor);
    p.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), m_borderColor);
    p.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), m_borderColor);
}
