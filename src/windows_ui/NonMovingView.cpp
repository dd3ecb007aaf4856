/*
 * Accepts each press, move and release, so Qt does not pass them on to the parent widget.
 */
#include "windows_ui/NonMovingView.h"

#include <QMouseEvent>

NonMovingView::NonMovingView(QWidget* parent)
    : QWidget(parent) {
}

void NonMovingView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void NonMovingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void NonMovingView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
