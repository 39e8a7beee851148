#include "ui/ss_command.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <memory>

SSCommand::SSCommand(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The classic grey face, on which the white and dark bevel edges read as raised.
    QPalette pal = palette();
    pal.setColor(QPalette::Button, QColor(192, 192, 192));
    setPalette(pal);
}

void SSCommand::setForeColor(const QColor& color)
{
    if (m_foreColor == color)
        return;
    m_foreColor = color;
    update();
}

void SSCommand::setFont3D(Font3D style)
{
    if (m_font3D == style)
        return;
    m_font3D = style;
    update();
}

QSize SSCommand::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    return {caption.width() + 16, caption.height() + 10};
}

QFont SSCommand::captionFont(int width) const
{
    // The declared faces are often replaced by wider ones; a caption that would be cut is drawn
    // a little smaller instead, down to three quarters of its size.
    QFont f = font();
    const qreal declared = f.pointSizeF();
    if (declared <= 0)
        return f;
    for (qreal size = declared; size >= declared * 0.75; size -= 0.25) {
        f.setPointSizeF(size);
        if (QFontMetrics(f).size(Qt::TextShowMnemonic, text()).width() <= width)
            break;
    }
    return f;
}

void SSCommand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor face = palette().color(QPalette::Button);
    const QColor light = Qt::white;
    const QColor dark = face.darker(200);
    const bool down = isDown() || isChecked();

    p.fillRect(r, face);
    // Black outline, then a two-pixel bevel: light above-left and dark below-right when raised,
    // the other way round while pressed.
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -2, -2);
    for (int i = 0; i < 2; ++i) {
        const QRect b = inner.adjusted(i, i, -i, -i);
        p.setPen(down ? dark : light);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        if (down)
            break; // a pressed button shows a flat one-pixel edge
    }

    QRect textRect = r.adjusted(4, 4, -4, -4);
    if (down)
        textRect.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    p.setFont(captionFont(textRect.width()));
    if (!isEnabled()) {
        // Etched grey caption, as a disabled button shows it.
        p.setPen(light);
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(dark);
        p.drawText(textRect, flags, text());
    } else {
        if (m_font3D == InsetLight) {
            p.setPen(dark.darker(150));
            p.drawText(textRect.translated(-1, -1), flags, text());
            p.setPen(light);
            p.drawText(textRect.translated(1, 1), flags, text());
        }
        p.setPen(m_foreColor);
        p.drawText(textRect, flags, text());
    }

    if (hasFocus()) {
        QRect focus = p.boundingRect(textRect, flags, text()).adjusted(-2, -1, 2, 1);
        focus = focus.intersected(r.adjusted(3, 3, -4, -4));
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus);
    }
}

void SSCommand::keyPressEvent(QKeyEvent* e)
{
    // Space presses through QAbstractButton; Enter clicks at once, as a command button does.
    if (!e->isAutoRepeat() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void SSCommand::focusOutEvent(QFocusEvent* e)
{
    QAbstractButton::focusOutEvent(e);
    // A menu opening or another window (a message box) coming up does not take the focus from
    // the button within its window: it comes back to it afterwards.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (e->reason() != Qt::MenuBarFocusReason) {
        emit lostFocus();
        return;
    }
    // Qt's menu bar takes the focus for its keyboard mode (Alt, Alt+key, Escape out of a menu);
    // menu mode is no loss of focus. It is one only when it ends on another control.
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(qApp, &QApplication::focusChanged, this, [this, watch](QWidget*, QWidget* now) {
        if (!now || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now))
            return;
        disconnect(*watch);
        if (now != this)
            emit lostFocus();
    });
}
