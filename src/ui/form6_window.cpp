#include "ui/form6_window.h"

#include "ui/window_setup.h"

#include <QKeyEvent>

Form6Window::Form6Window(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    ui.setupUi(this);
    // Sizable: no layout, so the controls stay where they are declared.
    window_setup::setPointSize(9.75, {ui.Label1});
}

void Form6Window::keyPressEvent(QKeyEvent* e)
{
    if (!window_setup::swallowEscape(e))
        QDialog::keyPressEvent(e);
}
