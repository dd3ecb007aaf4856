/*
 * Turns left-button presses and moves into window movement and reports presses and releases
 * through optional callbacks.
 */
#include "windows_ui/WindowDragHandle.h"

#include <QMouseEvent>

WindowDragHandle::WindowDragHandle(QWidget* parent)
    : QWidget(parent) {
}

void WindowDragHandle::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Started before the callback, so the owner can already read the drag's starting values from
    // mover().
    m_mover.begin(window());
    if (m_onDragBegan)
        m_onDragBegan();
}

void WindowDragHandle::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        m_mover.follow(window());
}

void WindowDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && m_onDragEnded)
        m_onDragEnded();
}
