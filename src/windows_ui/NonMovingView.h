#pragma once

#include <QWidget>

// A clear backing for content that takes its own presses (file rows, tiles, the drop zone): pressing
// on it or on anything inside it that leaves the press alone never moves the window.
class NonMovingView final : public QWidget {
    Q_OBJECT
public:
    explicit NonMovingView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
