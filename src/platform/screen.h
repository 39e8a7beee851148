#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual QSize size() const = 0;
    // The part of the screen that windows may take (without panels and docks), in the same
    // device-independent pixels as size() and window positions.
    virtual QRect availableArea() const = 0;
};

ScreenService& screen();
void setScreen(ScreenService* service);

// Where an outer frame of the given size goes when it is wanted at topLeft: there if all of it
// lies within the available area, else moved in as little as that takes; a frame larger than
// the area keeps its top left corner (and so its title or menu bar) on the screen.
QPoint keptOnScreen(const QPoint& topLeft, const QSize& outer);

// Left and top that centre an outer frame of the given size on the screen, kept on it.
QPoint centredOnScreen(const QSize& outer);

} // namespace platform
