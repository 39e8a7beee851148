#include "ui/form5_window.h"

#include "platform/x11_window.h"
#include "ui/twips.h"
#include "ui/window_setup.h"

#include <QKeyEvent>

Form5Window::Form5Window(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    ui.setupUi(this);
    // Frames differ between window managers, so the declared size is the client area.
    setFixedSize(twips(7245), twips(2760));
}

void Form5Window::keyPressEvent(QKeyEvent* e)
{
    if (!window_setup::swallowEscape(e))
        QDialog::keyPressEvent(e);
}

void Form5Window::showEvent(QShowEvent* e)
{
    // The declared caption is empty, and so is the title bar.
    platform::showNoTitle(this);
    QDialog::showEvent(e);
}
