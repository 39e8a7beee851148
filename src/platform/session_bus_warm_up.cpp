#include "platform/session_bus_warm_up.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace platform {

SessionBusWarmUp::SessionBusWarmUp()
{
    // Only where the bridge itself will open it: offscreen there is no bridge.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return;
    try {
        m_connecting = std::thread([] { (void)QDBusConnection::sessionBus(); });
    } catch (...) {
        // No thread: the bridge connects where it first needs to, as it always does.
    }
}

SessionBusWarmUp::~SessionBusWarmUp() { wait(); }

void SessionBusWarmUp::wait()
{
    if (m_connecting.joinable())
        m_connecting.join();
}

} // namespace platform
