/*
 * Both menu builders leave the menu they are given unchanged and ignore the rest of their
 * arguments.
 */
#include "shelf/FavoriteMenus.h"

#include <QMenu>

namespace FavoriteMenus {

void fillStarMenu(QMenu& menu, const QUuid& shelfID) {
    Q_UNUSED(menu);
    Q_UNUSED(shelfID);
}

void addButtonEditingItems(QMenu& menu, const QUuid& shelfID, const ShelfFavoriteAction& favorite) {
    Q_UNUSED(menu);
    Q_UNUSED(shelfID);
    Q_UNUSED(favorite);
}

} // namespace FavoriteMenus
