#include "app_ui/AppShelfWindowLocator.h"

#include "app_ui/AppWindows.h"
#include "windows_ui/ShelfWindowRegistry.h"

#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QWidget>> windowsOf(const QUuid& id) {
    QList<QPointer<QWidget>> found;
    if (QWidget* registered = ShelfWindowRegistry::shared().window(id))
        found.append(registered);
    const QList<QWidget*> windows = AppWindows::all();
    for (QWidget* window : windows) {
        if (ShelfWindowLocator::identifierBelongsToShelf(AppWindows::identifier(window), id) &&
            !found.contains(window))
            found.append(window);
    }
    return found;
}
} // namespace

void AppShelfWindowLocator::closeWindowsOfShelf(const QUuid& id) {
    // Guarded: closing one window may destroy another.
    for (const QPointer<QWidget>& window : windowsOf(id)) {
        if (window)
            window->close();
    }
}

bool AppShelfWindowLocator::isShelfWindowVisible(const QUuid& id) const {
    const QList<QPointer<QWidget>> windows = windowsOf(id);
    return std::any_of(windows.begin(), windows.end(),
                       [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
}
