#include "windows_ui/ShelfWindowRegistry.h"

#include "platform_ui/X11Window.h"

#include <QWidget>

#include <algorithm>

ShelfWindowRegistry& ShelfWindowRegistry::shared() {
    // Never destroyed: windows may unregister while the program ends.
    static auto* instance = new ShelfWindowRegistry;
    return *instance;
}

QWidget* ShelfWindowRegistry::window(const QUuid& id) const {
    return m_windows.value(id);
}

QHash<QUuid, QWidget*> ShelfWindowRegistry::windows() const {
    QHash<QUuid, QWidget*> result;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value())
            result.insert(it.key(), it.value());
    }
    return result;
}

void ShelfWindowRegistry::add(const QUuid& id, QWidget* window) {
    m_windows.insert(id, window);
    m_frontOrder.removeAll(id);
    m_frontOrder.prepend(id);
}

void ShelfWindowRegistry::remove(const QUuid& id) {
    m_windows.remove(id);
    m_frontOrder.removeAll(id);
}

void ShelfWindowRegistry::bringForward(QWidget* window) {
    const QUuid id = m_windows.key(window);
    if (id.isNull())
        return;
    m_frontOrder.removeAll(id);
    m_frontOrder.prepend(id);
}

QList<QUuid> ShelfWindowRegistry::frontToBack() const {
    QList<QUuid> order = m_frontOrder;
    const std::optional<QList<quintptr>> stacking = X11Window::stackingOrder();
    if (!stacking)
        return order;
    // A window raised by a click is only in the window manager's order; one it does not list (not
    // mapped yet, or hidden) keeps its recorded place behind those it lists.
    const auto height = [&](const QUuid& id) {
        const QWidget* window = m_windows.value(id);
        const WId handle = window ? window->internalWinId() : 0;
        return handle ? stacking->indexOf(quintptr(handle)) : qsizetype(-1);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const QUuid& a, const QUuid& b) { return height(a) > height(b); });
    return order;
}
