#include "app_ui/AppWindows.h"

#include <QApplication>
#include <QWidget>

QList<QWidget*> AppWindows::all() {
    QList<QWidget*> windows;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* widget : tops) {
        // The XEmbed tray icon is a top-level widget of Qt's own, not a window of ours.
        if (widget->inherits("QSystemTrayIconSys") || !widget->isWindow())
            continue;
        windows.append(widget);
    }
    return windows;
}

bool AppWindows::anyVisible() {
    const QList<QWidget*> windows = all();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
}

QString AppWindows::identifier(const QWidget* window) {
    return window ? window->objectName() : QString();
}
