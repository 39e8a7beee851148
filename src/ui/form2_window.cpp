#include "ui/form2_window.h"

#include "platform/screen.h"
#include "ui/twips.h"
#include "ui/window_setup.h"

#include <QKeyEvent>

Form2Window::Form2Window(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    ui.setupUi(this);
    // Frames differ between window managers, so the declared size is the client area.
    setFixedSize(twips(3075), twips(1740));
    // The one window that keeps its design position (move() places the frame), unless the
    // screen is too small for it there.
    new window_setup::PlaceWhenShown(this, [](const QSize& outer) {
        return platform::keptOnScreen({twips(3450), twips(2835)}, outer);
    });
    move(twips(3450), twips(2835));
}

void Form2Window::keyPressEvent(QKeyEvent* e)
{
    if (!window_setup::swallowEscape(e))
        QDialog::keyPressEvent(e);
}
