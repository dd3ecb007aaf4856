#include "windows_ui/ShelfWindowRegistry.h"

#include <QWidget>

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
