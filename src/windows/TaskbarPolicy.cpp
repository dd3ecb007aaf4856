#include "windows/TaskbarPolicy.h"

#include "platform/X11Window.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TaskbarPolicy::TaskbarPolicy(QObject* parent)
    : QObject(parent) {
    qApp->installEventFilter(this);
}

TaskbarPolicy::~TaskbarPolicy() = default;

void TaskbarPolicy::setShowInTaskbar(bool show) {
    m_showInTaskbar = show;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* widget : tops) {
        if (isTaskbarWindow(widget) && widget->windowHandle())
            apply(widget);
    }
}

bool TaskbarPolicy::isTaskbarWindow(const QWidget* widget) {
    if (!widget->isWindow() || widget->inherits("QSystemTrayIconSys"))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

void TaskbarPolicy::apply(QWidget* window) const {
    X11Window::setSkipTaskbar(window->windowHandle(), !m_showInTaskbar);
}

bool TaskbarPolicy::eventFilter(QObject* watched, QEvent* event) {
    // A top-level widget hears of its showing before its window is mapped, which is when the hint must
    // be in place; the window manager may have dropped it while the window was withdrawn.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isTaskbarWindow(widget) && widget->windowHandle())
            apply(widget);
    }
    return QObject::eventFilter(watched, event);
}
