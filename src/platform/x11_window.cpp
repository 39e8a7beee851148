#include "platform/x11_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef TARVOLIN_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

#ifdef TARVOLIN_HAVE_XCB
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The X window's names, old and new, made empty: a window manager then draws no title (and
// keeps none of its own for a dialog that belongs to another window).
bool emptyX11Title(QWidget* window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    xcb_flush(c);
    return true;
}

// Unmapped, and without the state a window manager gives the windows it takes: no one has acted
// on the map request.
bool mapWentAstray(xcb_connection_t* c, xcb_window_t id)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (!unmapped)
        return false;
    xcb_get_property_reply_t* state = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, atom(c, "WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool managed = state && state->type != XCB_ATOM_NONE;
    std::free(state);
    return !managed;
}

void lookAgain(const QPointer<QWidget>& window, std::chrono::milliseconds pause, int looksLeft)
{
    QTimer::singleShot(pause, window, [window, pause, looksLeft] {
        xcb_connection_t* c = x11Connection();
        if (!window || !window->isVisible() || window->testAttribute(Qt::WA_Mapped) || !c)
            return;
        const auto id = xcb_window_t(window->winId());
        if (mapWentAstray(c, id)) {
            xcb_map_window(c, id);
            xcb_flush(c);
        }
        if (looksLeft > 1)
            lookAgain(window, pause * 2, looksLeft - 1);
    });
}
#endif

} // namespace

void showNoTitle(QWidget* window)
{
    if (!window || !window->isWindow() || !window->windowTitle().isEmpty())
        return;
#ifdef TARVOLIN_HAVE_XCB
    if (emptyX11Title(window))
        return;
#endif
    // Elsewhere the title the desktop is given is a space of no width.
    if (QWindow* handle = window->windowHandle())
        handle->setTitle(QString(QChar(0x200B)));
}

void mapWhenLost(QWidget& window, std::chrono::milliseconds firstLook)
{
#ifdef TARVOLIN_HAVE_XCB
    if (window.isWindow() && x11Connection())
        lookAgain(&window, firstLook, 4);
#else
    (void)window;
    (void)firstLook;
#endif
}

} // namespace platform
