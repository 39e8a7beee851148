#include "platform/window_title.h"

#include <QGuiApplication>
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

// The X window's names, old and new, made empty: a window manager then draws no title (and
// keeps none of its own for a dialog that belongs to another window).
bool emptyX11Title(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    xcb_flush(c);
    return true;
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

} // namespace platform
