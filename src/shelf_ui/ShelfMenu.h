#pragma once

#include <QMenu>

class ShelfWindowView;

// The context menu of a shelf window's header: hide, tuck to an edge or float, the shelf's own hot key,
// its favourites, the default shelf for "Send to Brimvale" and permanent removal. Built afresh each time
// from the shelf and the settings; every item acts at once.
class ShelfMenu final : public QMenu {
    Q_OBJECT
public:
    explicit ShelfMenu(ShelfWindowView* view, QWidget* parent = nullptr);

private:
    void addFavoritesMenu();
    void removeShelfPermanently();

    ShelfWindowView* m_view;
};
