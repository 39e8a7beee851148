#pragma once

class QWidget;

namespace platform {

enum class Pointer { Default, Hourglass };

// The mouse pointer of one window, and the one shown over the whole screen.
class PointerService {
public:
    virtual ~PointerService() = default;
    virtual Pointer window(const QWidget* w) const = 0;
    virtual void setWindow(QWidget* w, Pointer p) = 0;
    virtual Pointer screen() const = 0;
    virtual void setScreen(Pointer p) = 0;
};

PointerService& pointers();
void setPointers(PointerService* service);

} // namespace platform
