/*
 * Joins the hot-key manager to the global key grabs, the shelf windows and the rows of the shelf
 * list. Registrations go out through the grabber; a press comes back as a queued signal, and the
 * manager reaches windows through the hooks. The hooks look a shelf up by UUID at each call, so
 * they hold no window pointer that could dangle.
 */
#include "app_ui/GuiServiceWiring.h"

#include "app_ui/ShelfRowView.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys_ui/ShelfShortcutAlert.h"
#include "platform_ui/GlobalHotkeys.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QWidget>

void GuiServiceWiring::connectHotkeys() {
    HotkeyManager& hotkeys = HotkeyManager::shared();
    GlobalHotkeys& grabs = GlobalHotkeys::shared();
    hotkeys.setGrabber({[&grabs](quint32 identifier, const KeyCombo& combo) {
                            return grabs.grab(identifier, combo.keyCode, combo.modifierFlags);
                        },
                        [&grabs] { grabs.ungrabAll(); }});
    // The action runs after the event that carried the press has been handled.
    QObject::connect(&grabs, &GlobalHotkeys::activated, &hotkeys, &HotkeyManager::handleHotKey,
                     Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection));
    // UniqueConnection makes a second call of connectHotkeys() add nothing here, so one mapping
    // change registers the keys once.
    QObject::connect(&grabs, &GlobalHotkeys::keyboardMappingChanged, &hotkeys, &HotkeyManager::registerAll,
                     Qt::UniqueConnection);

    HotkeyManager::ShelfWindowHooks windows;
    windows.hasWindow = [](const QUuid& id) {
        return ShelfTuckManager::shared().windowForShelf(id) != nullptr;
    };
    windows.orderFront = [](const QUuid& id) {
        if (QWidget* window = ShelfTuckManager::shared().windowForShelf(id)) {
            window->show();
            window->raise();
        }
    };
    windows.makeActive = [](const QUuid& id) {
        ShelfTuckManager& tuck = ShelfTuckManager::shared();
        // A shelf that the tuck manager has no window for is passed over, and the active shelf
        // stays as it was.
        if (tuck.windows().contains(id))
            tuck.setActiveShelfID(id);
    };
    windows.rehideAfterHotkeyCycle = [](const QUuid& id) {
        ShelfTuckManager::shared().rehideAfterHotkeyCycle(id);
    };
    windows.targetShelfForHotkey = [] { return ShelfTuckManager::shared().targetShelfForHotkey(); };
    windows.setTuckEdge = [](std::optional<TuckEdge> edge, const QUuid& id) {
        ShelfTuckManager::shared().setTuckEdge(id, edge);
    };
    hotkeys.setShelfWindowHooks(std::move(windows));

    ShelfRowView::setShortcutAlert(presentShelfShortcutAlert);
}
