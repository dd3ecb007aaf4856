#pragma once

#include "model/ShelfFile.h"

class QMenu;
class QWidget;
class ShelfFileArea;

// The menu of a secondary click on a file of a shelf, built afresh at each opening. Under two selected
// files it acts on the clicked file; from two on, on the selection, whichever file was clicked. Tools
// switched off in the settings are left out, as is sending when there is no other shelf.
class ShelfFileContextMenu final {
public:
    ShelfFileContextMenu() = delete;

    static constexpr int maxOpenWithApps = 6;

    // The menu for `file` of `area`'s shelf; the caller owns it.
    static QMenu* fileContextMenu(ShelfFileArea& area, const ShelfFile& file, QWidget* parent);
};
