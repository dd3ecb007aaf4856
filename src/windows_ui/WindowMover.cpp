#include "windows_ui/WindowMover.h"

#include "platform_ui/DesktopScreens.h"
#include "platform_ui/X11Window.h"

#include <QWidget>
#include <QWindow>

bool WindowMover::begin(QWidget* window) {
    m_dragStartMousePos = DesktopScreens::cursorPosition();
    const QRectF frame = window ? DesktopScreens::frameOf(window) : QRectF();
    m_dragStartWindowTop = window ? frame.bottom() : 0;
    m_dragStartWindowX = window ? frame.left() : 0;
    // On X11 the window follows the pointer by our own hand: Qt 6.4 sometimes hands the window manager
    // the press in window coordinates, and the window then jumps by its distance from the screen's
    // corner. Where a program cannot place its windows, the system moves them.
    QWindow* handle = window ? window->windowHandle() : nullptr;
    m_systemMove = handle && !X11Window::isActive() && handle->startSystemMove();
    return m_systemMove;
}

void WindowMover::follow(QWidget* window) const {
    if (!window || m_systemMove)
        return;
    const QPointF p = DesktopScreens::cursorPosition();
    const qreal h = DesktopScreens::frameOf(window).height();
    DesktopScreens::setFrameOrigin(window, {m_dragStartWindowX + (p.x() - m_dragStartMousePos.x()),
                                            m_dragStartWindowTop + (p.y() - m_dragStartMousePos.y()) - h});
}
