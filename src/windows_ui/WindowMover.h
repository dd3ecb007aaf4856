#pragma once

#include <QPointF>

class QWidget;

// Moves a borderless top-level window with the pointer from a press to its release: the window's
// top-left corner follows the pointer, so a window whose height changes meanwhile keeps its top edge
// under the pointer. No clamping to the screen. Where a program cannot place its windows (no X11), the
// system's move does it. Coordinates are ScreenSpace's.
class WindowMover final {
public:
    // At the press. True when the system took the move over; the release still arrives.
    bool begin(QWidget* window);
    // At each pointer move while the button is down.
    void follow(QWidget* window) const;

    QPointF dragStartMousePos() const { return m_dragStartMousePos; }
    qreal dragStartWindowTop() const { return m_dragStartWindowTop; }
    qreal dragStartWindowX() const { return m_dragStartWindowX; }

private:
    QPointF m_dragStartMousePos;
    qreal m_dragStartWindowTop = 0;
    qreal m_dragStartWindowX = 0;
    bool m_systemMove = false;
};
