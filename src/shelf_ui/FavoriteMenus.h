#pragma once

#include "model/ShelfFavoriteAction.h"

#include <QUuid>

class QMenu;

// The favourites' menus of one shelf, built anew each time one opens. Every change they make finds the
// shelf and the favourite by id when it is made, then saves the shelves.
namespace FavoriteMenus {

// The star menu of the favourites bar, also the shelf menu's "Favorites" submenu: the pin submenus of
// the tools that are switched on, then, while the shelf has a favourite, "Button Appearance" and
// "Unpin Favorite".
void fillStarMenu(QMenu& menu, const QUuid& shelfID);

// What a favourite button's menu holds after "Run": "Rename Label…", "Output Folder" while the
// favourite writes into a folder, a separator and "Unpin Favorite".
void addButtonEditingItems(QMenu& menu, const QUuid& shelfID, const ShelfFavoriteAction& favorite);

} // namespace FavoriteMenus
