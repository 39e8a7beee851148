/*
 * Paints a label's plain text twice in place of QLabel's own drawing, keeping its font, margin,
 * alignment and word wrap.
 */
#include "ui/fx_label.h"

#include <QPainter>

FXLabel::FXLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void FXLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    p.setFont(font());
    p.setPen(isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Light));
    // The light copy goes first, so the real text covers it where they overlap.
    p.drawText(r.translated(1, 1), flags, text());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, flags, text());
}
