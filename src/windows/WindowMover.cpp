/*
 * Drags a window with the pointer: begin() notes the start and offers the move to the window
 * system, and follow() moves the window only if that was refused.
 */
#include "windows/WindowMover.h"

#include "platform/ScreenSpace.h"

#include <QWidget>
#include <QWindow>

bool WindowMover::begin(QWidget* window) {
    m_dragStartMousePos = ScreenSpace::cursorPosition();
    const QRectF frame = window ? ScreenSpace::frameOf(window) : QRectF();
    // y grows upward here, so bottom() is the upper edge; follow() holds that edge if the height
    // changes.
    m_dragStartWindowTop = window ? frame.bottom() : 0;
    m_dragStartWindowX = window ? frame.left() : 0;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    m_systemMove = handle && handle->startSystemMove();
    return m_systemMove;
}

void WindowMover::follow(QWidget* window) const {
    if (!window || m_systemMove)
        return;
    const QPointF p = ScreenSpace::cursorPosition();
    const qreal h = ScreenSpace::frameOf(window).height();
    ScreenSpace::setFrameOrigin(window, {m_dragStartWindowX + (p.x() - m_dragStartMousePos.x()),
                                         m_dragStartWindowTop + (p.y() - m_dragStartMousePos.y()) - h});
}
