#pragma once

// The application palette of a light and of a dark desktop, as a switch of the colour scheme sets it
// while the program runs.
#include <QApplication>
#include <QPalette>

namespace DesktopPalette {

inline QPalette withWindow(const QColor& window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}
inline QPalette light() {
    return withWindow(Qt::white);
}
inline QPalette dark() {
    return withWindow(QColor(30, 30, 30));
}

} // namespace DesktopPalette
