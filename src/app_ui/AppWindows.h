#pragma once

#include <QList>

class QWidget;

// The program's windows as the shell sees them: every top-level widget except the tray icon's own.
namespace AppWindows {
QList<QWidget*> all();
// Whether any of them is on screen.
bool anyVisible();
// The window's identifier (its object name); empty when it has none.
QString identifier(const QWidget* window);
} // namespace AppWindows
