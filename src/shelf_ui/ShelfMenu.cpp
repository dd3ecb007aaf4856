/*
 * Builds the context menu of one shelf in the constructor, from the shelf as the manager has it
 * now and from the settings. Hiding and placement go back to the view, shortcut and default
 * changes go to the settings, and removal goes to the manager. Handlers that run later carry the
 * shelf's id, not the copy read here, because the shelf may have changed or gone by the time an
 * item is picked.
 */
#include "shelf_ui/ShelfMenu.h"

#include "hotkeys_ui/ShelfShortcutAlert.h"
#include "model/ShelfManager.h"
#include "platform/JsonCodec.h"
#include "platform/Scheduler.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf_ui/FavoriteMenus.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QCoreApplication>

namespace {
QAction* disabledWithReason(QAction* action, const QString& reason) {
    action->setEnabled(false);
    action->setToolTip(reason);
    return action;
}
} // namespace

ShelfMenu::ShelfMenu(ShelfWindowView* view, QWidget* parent)
    : QMenu(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("shelfMenu"));
    // A QMenu does not show its items' tooltips by default; without this the reason set on a
    // disabled placement item would stay hidden.
    setToolTipsVisible(true);
    const QUuid id = view->shelfID();
    const ShelfManager* manager = ShelfManager::shared();
    const std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    AppSettings& settings = AppSettings::shared();

    addAction(QStringLiteral("Hide Shelf"), view, &ShelfWindowView::hideShelf);
    // A shelf that has left the list still offers the two edges, which then do nothing.
    QList<QAction*> placement;
    if (shelf && shelf->tuckedEdge) {
        placement.append(addAction(QStringLiteral("Float Freely"), view,
                                   [view] { view->applyTuckPlacement(std::nullopt); }));
    } else {
        placement.append(addAction(QStringLiteral("Tuck to Left Edge"), view,
                                   [view] { view->applyTuckPlacement(TuckEdge::left); }));
        placement.append(addAction(QStringLiteral("Tuck to Right Edge"), view,
                                   [view] { view->applyTuckPlacement(TuckEdge::right); }));
    }
    // The items stay in the menu, greyed out, so the user can read why the shelf cannot be placed.
    if (!ShelfTuckManager::canPlaceWindows()) {
        for (QAction* action : std::as_const(placement))
            disabledWithReason(action, ShelfTuckManager::cannotPlaceWindowsText());
    }
    addSeparator();

    // The settings key these combos by the text JsonCodec makes of the id, so the lookup must
    // build the same text.
    const auto combo = settings.customShelfCombos().constFind(JsonCodec::uuidString(id));
    const bool hasCombo = combo != settings.customShelfCombos().cend();
    // `current` is a copy taken while the menu is built, empty when the shelf has no combo, so the
    // handler does not depend on the iterator.
    addAction(hasCombo ? QStringLiteral("Change Custom Shortcut\u2026")
                       : QStringLiteral("Set Custom Shortcut\u2026"),
              view, [id, current = hasCombo ? std::optional<KeyCombo>(*combo) : std::nullopt] {
                  // The alert waits for its answer: it runs after the menu is done, on no frame of a window
                  // that may close meanwhile.
                  Scheduler::shared().after(0, QCoreApplication::instance(), [id, current] {
                      // Time has passed since the pick, so the shelf is looked up again; if it is
                      // gone, no alert appears.
                      const ShelfManager* manager = ShelfManager::shared();
                      const std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
                      if (!shelf)
                          return;
                      // The choice is passed on as it comes, even when empty, which is the same
                      // call that "Clear Shortcut" makes.
                      presentShelfShortcutAlert(*shelf, current, [id](std::optional<KeyCombo> chosen) {
                          AppSettings::shared().setShelfCombo(chosen, id);
                      });
                  });
              });
    // Without a combo the iterator is the end of the map, so it may be read only inside this
    // branch.
    if (hasCombo) {
        addAction(QStringLiteral("Clear Shortcut (%1)").arg(combo->displayText()), view,
                  [id] { AppSettings::shared().setShelfCombo(std::nullopt, id); });
    }
    addSeparator();
    addFavoritesMenu();
    addSeparator();

    if (settings.defaultShelfID() == id) {
        addAction(SymbolImage::icon(QStringLiteral("star.slash")),
                  QStringLiteral("Remove as Default (File Manager)"), view,
                  [] { AppSettings::shared().setDefaultShelfID(std::nullopt); });
    } else {
        addAction(SymbolImage::icon(QStringLiteral("star.fill")),
                  QStringLiteral("Set as Default (File Manager Send)"), view,
                  [id] { AppSettings::shared().setDefaultShelfID(id); });
    }
    addSeparator();
    QAction* remove =
        addAction(QStringLiteral("Remove Shelf Permanently"), this, &ShelfMenu::removeShelfPermanently);
    remove->setObjectName(QStringLiteral("destructive"));
}

void ShelfMenu::addFavoritesMenu() {
    QMenu* favorites = addMenu(QStringLiteral("Favorites"));
    FavoriteMenus::fillStarMenu(*favorites, m_view->shelfID());
}

void ShelfMenu::removeShelfPermanently() {
    // deleteShelf takes a shelf and not an id, so the current one is fetched first; with no
    // manager or no such shelf nothing happens.
    ShelfManager* manager = ShelfManager::shared();
    const QUuid id = m_view->shelfID();
    const std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    // The default shelf setting stays: files sent to a default shelf that is gone go where they would
    // with no default.
    if (shelf)
        manager->deleteShelf(*shelf);
}
