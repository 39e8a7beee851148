/*
 * Draws a sunken percentage bar and repaints only when the value or colour really changes; a new
 * value is also announced to assistive technology when that is active.
 */
#include "ui/gauge.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <qdrawutil.h>

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Gauge::setValue(int value)
{
    value = std::clamp(value, 0, 100);
    if (m_value == value)
        return;
    m_value = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent e(this, value);
        QAccessible::updateAccessibility(&e);
    }
}

void Gauge::setForeColor(const QColor& color)
{
    if (m_foreColor == color)
        return;
    m_foreColor = color;
    update();
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    qDrawShadePanel(&p, r, palette(), true, 2, nullptr);
    const QRect inside = r.adjusted(2, 2, -2, -2);
    p.fillRect(inside, Qt::white);
    // Multiplying first keeps the fraction: 146 pixels inside at 33 gives 4818 / 100, so 48 are
    // filled.
    const int filled = inside.width() * m_value / 100;
    if (filled > 0)
        p.fillRect(QRect(inside.left(), inside.top(), filled, inside.height()), m_foreColor);
}
