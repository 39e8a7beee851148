#include "ui/picture_widget.h"

#include <QPainter>

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void PictureWidget::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}
