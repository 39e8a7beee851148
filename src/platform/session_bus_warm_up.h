#pragma once
// The screen-reader bridge opens the desktop's session bus the first time a control asks
// whether a screen reader listens, which the main window's first controls do as they are
// built, and the window waits for it: a socket and a greeting, or where no bus address is
// given, a helper program started and waited for. Begun on a thread of its own once the
// application object exists, the connection is under way while the window's first controls
// are built; the bridge is handed the same connection and waits only for what is left of it.
#include <thread>

namespace platform {

class SessionBusWarmUp {
public:
    SessionBusWarmUp(); // starts connecting, on a display whose platform has the bridge
    ~SessionBusWarmUp(); // waits for it
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;
    // Waits until the connection is made or has failed; at once where none was begun.
    void wait();

private:
    std::thread m_connecting;
};

} // namespace platform
