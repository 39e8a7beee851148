// What the program asks of a real X server directly. Run on a private Xvfb by
// tests/on_x_server.sh; elsewhere (the offscreen platform) it skips.
#include "platform/x11_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// Another client of the same server: the window as every other program sees it.
class OtherClient {
public:
    OtherClient() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_c); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool connected() const { return xcb_connection_has_error(m_c) == 0; }

    uint8_t mapState(xcb_window_t id)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, id), nullptr);
        const uint8_t state = reply ? reply->map_state : uint8_t(0xFF);
        std::free(reply);
        return state;
    }

    void unmap(xcb_window_t id)
    {
        xcb_unmap_window(m_c, id);
        sync();
    }

    // As a window manager marks a window it has taken and keeps iconic.
    void markIconic(xcb_window_t id)
    {
        const char name[] = "WM_STATE";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        ASSERT_NE(atom, nullptr);
        const uint32_t iconic[] = {3, 0};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, 2, iconic);
        std::free(atom);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t* m_c;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(X11Window, AWindowWhoseMapWentAstrayIsMappedAgainAndOneAWindowManagerHoldsIsLeftAlone)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (tests/on_x_server.sh runs it on one)";
    struct Case {
        const char* what;
        bool heldByWindowManager;
    };
    for (const Case& c :
         {Case{"nobody took the map request", false}, Case{"a window manager keeps it iconic", true}}) {
        SCOPED_TRACE(c.what);
        OtherClient other;
        ASSERT_TRUE(other.connected());
        QWidget window;
        window.resize(240, 120);
        window.show();
        const auto id = xcb_window_t(window.winId());
        // Taken back before the loop runs: shown for Qt, unmapped for the server.
        if (c.heldByWindowManager)
            other.markIconic(id);
        other.unmap(id);
        ASSERT_EQ(other.mapState(id), XCB_MAP_STATE_UNMAPPED);

        platform::mapWhenLost(window, 50ms);
        if (c.heldByWindowManager) {
            // Every look (50 + 100 + 200 + 400 ms) has passed.
            waitFor([] { return false; }, 1500ms);
            EXPECT_EQ(other.mapState(id), XCB_MAP_STATE_UNMAPPED);
        } else {
            EXPECT_TRUE(waitFor([&] { return other.mapState(id) == XCB_MAP_STATE_VIEWABLE; }, 5s));
            // And Qt draws it again.
            EXPECT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }, 5s));
        }
    }
}

} // namespace
