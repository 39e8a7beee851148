#pragma once
#include <QPoint>
#include <QSize>

namespace platform {

class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual QSize size() const = 0;
};

ScreenService& screen();
void setScreen(ScreenService* service);

// Left and top that centre an outer frame of the given size on the screen.
QPoint centredOnScreen(const QSize& outer);

} // namespace platform
