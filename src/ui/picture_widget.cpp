#include "ui/picture_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted here: white where the picture does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void PictureWidget::setArt(const char* name)
{
    m_art.emplace(name);
    update();
}

const QPixmap& PictureWidget::picture()
{
    static const QPixmap none;
    return m_art ? m_art->at(devicePixelRatioF()) : none;
}

void PictureWidget::paintEvent(QPaintEvent* e)
{
    const QPixmap& shown = picture();
    QPainter p(this);
    const QRect covered =
        shown.isNull() ? QRect() : QRect(QPoint(0, 0), shown.deviceIndependentSize().toSize());
    // Only a ratio between the drawn ones (1.5) scales the picture.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rectangle by rectangle: the controls on the picture leave a region with holes, and a
    // picture or fill clipped to such a region goes pixel run by pixel run, on threads started
    // for it, where one clipped to a rectangle is a plain copy.
    for (const QRect& r : e->region()) {
        p.setClipRect(r);
        if (!covered.contains(r))
            p.fillRect(r, palette().color(QPalette::Window));
        if (covered.intersects(r))
            p.drawPixmap(0, 0, shown);
    }
}

void PictureWidget::mousePressEvent(QMouseEvent* e)
{
    QWidget* top = window();
    // The picture, or a label that lets it show through; a press that a control passed on (a
    // text box that takes no focus) is the control's.
    QWidget* under = childAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || !top->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        (under && !qobject_cast<QLabel*>(under))) {
        QWidget::mousePressEvent(e);
        return;
    }
    e->accept();
    // The window manager moves it where it can, keeping to its own rules for screen edges;
    // elsewhere (no window manager) the window follows the pointer.
    if (top->windowHandle() && top->windowHandle()->startSystemMove())
        return;
    m_grip = e->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void PictureWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_grip || !(e->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    e->accept();
    window()->move(e->globalPosition().toPoint() - *m_grip);
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_grip) {
        m_grip.reset();
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}
