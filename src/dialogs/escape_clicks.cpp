/*
 * Gives the dialog a window-wide Escape shortcut that calls click on the button, so a disabled
 * button ignores it.
 */
#include "dialogs/escape_clicks.h"

#include <QAbstractButton>
#include <QDialog>
#include <QShortcut>

void escapeClicks(QDialog* dialog, QAbstractButton* cancel)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, cancel, &QAbstractButton::click);
}
