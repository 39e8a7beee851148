#pragma once
// What the forms cannot say themselves: frames, fractional font sizes, pointers and placing.
#include <QObject>
#include <QPoint>
#include <QSize>
#include <Qt>
#include <functional>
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

// Places a top-level window by its rule each time it is shown (or only the first time), before it
// maps so that it does not appear elsewhere first, and once more on its first activation after
// that, when the window manager's frame is known. The rule gets the outer frame's size.
class PlaceWhenShown : public QObject {
public:
    using Rule = std::function<QPoint(const QSize& outer)>;
    enum class When { EachShow, FirstShow };
    PlaceWhenShown(QWidget* window, Rule rule, When when = When::EachShow);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();
    QWidget* m_window;
    Rule m_rule;
    When m_when;
    bool m_pending = false;
    bool m_shown = false;
};

} // namespace window_setup
