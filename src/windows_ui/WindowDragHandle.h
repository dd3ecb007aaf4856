#pragma once

#include "windows_ui/WindowMover.h"

#include <QWidget>

#include <functional>

// An explicit handle that moves its window while dragged and tells its owner when a press begins and
// ends (on every press and release, also without movement). Other widgets can sit on it: presses they
// do not take move the window too.
class WindowDragHandle final : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit WindowDragHandle(QWidget* parent = nullptr);

    void setOnDragBegan(Action action) { m_onDragBegan = std::move(action); }
    void setOnDragEnded(Action action) { m_onDragEnded = std::move(action); }
    const WindowMover& mover() const { return m_mover; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Action m_onDragBegan;
    Action m_onDragEnded;
    WindowMover m_mover;
};
