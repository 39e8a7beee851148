#pragma once
class QAbstractButton;
class QDialog;

// Escape presses a dialog's Cancel (or Exit) button, exactly as a click on it does, wherever
// the dialog's focus stands (a list would take the key for its search by typing otherwise).
void escapeClicks(QDialog* dialog, QAbstractButton* cancel);
