/*
 * Talks to the X server directly through xcb for a window's role and for whether a compositor
 * runs. Everything goes through the connection of Qt's own X11 platform, and its absence means the
 * program is not running on X11.
 */
#include "platform/X11Window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace {
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create a missing atom, so XCB_ATOM_NONE comes back only when the
// request fails.
xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen number of the display name, as Xlib reads it (":1.2" is screen 2); 0 when it names none.
int defaultScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching after the last colon skips dots in a host name: "a.b:0.1" gives 1.
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}
} // namespace

bool X11Window::isActive() {
    return connection() != nullptr;
}

void X11Window::setWindowRole(QWindow* window, const QString& role) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    const QByteArray value = role.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom(c, "WM_WINDOW_ROLE"),
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
    // xcb buffers requests, so without the flush the change could wait for later traffic.
    xcb_flush(c);
}

bool X11Window::hasCompositor() {
    xcb_connection_t* c = connection();
    // Without X11 there is no selection to ask about, and a compositor is assumed.
    if (!c)
        return true;
    // A compositing manager owns the selection named after its screen, "_NET_WM_CM_S0" for screen
    // 0; no owner means none is running.
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}
