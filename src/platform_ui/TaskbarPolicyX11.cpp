#include "platform_ui/TaskbarPolicyX11.h"

#include "platform_ui/X11Window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

TaskbarPolicyX11::TaskbarPolicyX11(QObject* parent)
    : QObject(parent) {
    qApp->installEventFilter(this);
}

TaskbarPolicyX11::~TaskbarPolicyX11() = default;

void TaskbarPolicyX11::setShowInTaskbar(bool show) {
    m_showInTaskbar = show;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* widget : tops) {
        if (isTaskbarWindow(widget) && widget->windowHandle())
            apply(widget);
    }
}

bool TaskbarPolicyX11::isTaskbarWindow(const QWidget* widget) {
    if (!widget->isWindow() || widget->inherits("QSystemTrayIconSys"))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

void TaskbarPolicyX11::apply(QWidget* window) const {
    X11Window::setSkipTaskbar(window->windowHandle(), !m_showInTaskbar);
}

bool TaskbarPolicyX11::eventFilter(QObject* watched, QEvent* event) {
    // A top-level widget hears of its showing before its window is mapped: the hint goes into the
    // window's property, which the window manager reads when it takes the window in. It may still be
    // clearing that property from the window's last withdrawal, so the hint is asked for once more
    // after the mapping, which the window manager handles in order after taking the window in.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isTaskbarWindow(widget) && widget->windowHandle()) {
            apply(widget);
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<QWidget>(widget)] {
                    if (window && window->isVisible() && window->windowHandle())
                        apply(window);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
