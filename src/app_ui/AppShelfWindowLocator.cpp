/*
 * Closes a shelf's windows or tells whether one is visible. Each request gathers them anew from
 * the registry and the window group, so no list kept here can go stale.
 */
#include "app_ui/AppShelfWindowLocator.h"

#include "app_ui/ShelfWindowGroup.h"
#include "windows_ui/ShelfWindowRegistry.h"

#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QWidget>> windowsOf(const QUuid& id, const ShelfWindowGroup* group) {
    QList<QPointer<QWidget>> found;
    if (QWidget* registered = ShelfWindowRegistry::shared().window(id))
        found.append(registered);
    // A window known to both is listed once and so gets one close(). With no group set, the
    // registry alone is asked.
    if (QWidget* made = group ? group->window(id) : nullptr; made && !found.contains(made))
        found.append(made);
    return found;
}
} // namespace

void AppShelfWindowLocator::closeWindowsOfShelf(const QUuid& id) {
    // Guarded: closing one window may destroy another.
    for (const QPointer<QWidget>& window : windowsOf(id, m_group)) {
        if (window)
            window->close();
    }
}

bool AppShelfWindowLocator::isShelfWindowVisible(const QUuid& id) const {
    const QList<QPointer<QWidget>> windows = windowsOf(id, m_group);
    return std::any_of(windows.begin(), windows.end(),
                       [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
}
