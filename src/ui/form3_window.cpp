#include "ui/form3_window.h"

#include "ui/art_picture.h"
#include "ui/twips.h"

#include <QPainter>

Form3Window::Form3Window(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture("splash")
{
    ui.setupUi(this);
    // Borderless: the declared size is the whole window.
    setFixedSize(twips(5910), twips(4140));
}

void Form3Window::paintEvent(QPaintEvent*)
{
    const QPixmap& shown = picture();
    if (shown.isNull())
        return;
    QPainter p(this);
    // Only a ratio between the drawn ones (1.5) scales the picture.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(0, 0, shown);
}
