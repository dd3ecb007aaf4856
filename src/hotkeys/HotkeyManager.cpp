#include "hotkeys/HotkeyManager.h"

#include "model/ShelfManager.h"
#include "settings/AppSettings.h"

namespace {
QSet<QString> liveShelfKeys() {
    QSet<QString> keys;
    if (const ShelfManager* manager = ShelfManager::shared()) {
        for (const Shelf& shelf : manager->shelves())
            keys.insert(AppSettings::shelfKey(shelf.id));
    }
    return keys;
}
} // namespace

HotkeyManager& HotkeyManager::shared() {
    static HotkeyManager* manager = new HotkeyManager;
    return *manager;
}

HotkeyManager::HotkeyManager(QObject* parent)
    : QObject(parent) {
}

void HotkeyManager::registerAll() {
    m_registrations.clear();
    const AppSettings& settings = AppSettings::shared();
    const QSet<QString> existing = m_existingShelfKeys ? m_existingShelfKeys() : liveShelfKeys();
    QSet<KeyCombo> taken;

    const std::pair<std::optional<KeyCombo>, Action> globals[] = {
        {settings.customShowAllCombo(), Action::showAll},
        {settings.customNewShelfCombo(), Action::newShelf},
        {settings.customTuckLeftCombo(), Action::tuckLeft},
        {settings.customTuckRightCombo(), Action::tuckRight},
    };
    for (const auto& [combo, action] : globals) {
        if (!combo || taken.contains(*combo))
            continue;
        taken.insert(*combo);
        registerCustom(*combo, action);
    }

    // QMap iterates in ascending key order, which decides between shelves bound to one combination.
    const QMap<QString, KeyCombo> shelfCombos = settings.customShelfCombos();
    for (auto it = shelfCombos.begin(); it != shelfCombos.end(); ++it) {
        if (!existing.contains(it.key()) || taken.contains(it.value()))
            continue;
        taken.insert(it.value());
        const QUuid id = QUuid::fromString(it.key());
        if (id.isNull())
            continue;
        registerCustom(it.value(), Action::shelf, id);
    }
    Q_EMIT registered();
}

void HotkeyManager::registerCustom(const KeyCombo& combo, Action action, std::optional<QUuid> shelfID) {
    // Identifiers count up from 1000 with no gaps; grabbing the keys comes with the X11 layer.
    const quint32 identifier = 1000 + quint32(m_registrations.size());
    m_registrations.append(Registration{identifier, combo, action, shelfID});
}
