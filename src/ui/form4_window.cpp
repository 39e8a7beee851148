#include "ui/form4_window.h"

#include "ui/twips.h"
#include "ui/window_setup.h"

#include <QKeyEvent>

Form4Window::Form4Window(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    ui.setupUi(this);
    // Frames differ between window managers, so the declared size is the client area.
    setFixedSize(twips(5115), twips(4050));
    window_setup::setPointSize(9.75, {ui.List2, ui.Label1});
}

void Form4Window::keyPressEvent(QKeyEvent* e)
{
    if (!window_setup::swallowEscape(e))
        QDialog::keyPressEvent(e);
}
