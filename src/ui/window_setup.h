#pragma once
// What the forms cannot say themselves: frames, fractional font sizes and pointers.
#include <Qt>
#include <initializer_list>

class QAbstractScrollArea;
class QKeyEvent;
class QWidget;

namespace window_setup {

// A framed window with a title bar but no control-menu box, close, minimize or maximize button.
Qt::WindowFlags dialogFrame();

// The look of the program's small dialogs built in code: teal with yellow captions in bold;
// buttons (and boxes) keep the desktop's own colours on the teal.
void setDialogLook(QWidget* window, std::initializer_list<QWidget*> ownColours,
                   std::initializer_list<QWidget*> boldCaptions);

// Designer stores whole points only; the declared 9.75 pt fonts get their size here.
void setPointSize(qreal points, std::initializer_list<QWidget*> widgets);

// A text box's own pointer is its viewport's, which Qt sets to the I-beam.
void setArrowPointer(std::initializer_list<QAbstractScrollArea*> boxes);

// Escape would reject a QDialog behind its behaviour's back; no declared window has a cancel
// button that Escape presses. True when the key was swallowed.
bool swallowEscape(QKeyEvent* e);

} // namespace window_setup
