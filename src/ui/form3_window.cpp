#include "ui/form3_window.h"

#include "ui/art_picture.h"
#include "ui/twips.h"

#include <QPainter>

Form3Window::Form3Window(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(artPicture("splash"))
{
    ui.setupUi(this);
    // Borderless: the declared size is the whole window.
    setFixedSize(twips(5910), twips(4140));
}

void Form3Window::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}
