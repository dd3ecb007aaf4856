#include "app_ui/NewShelf.h"

#include "platform/SystemColors.h"

Shelf makeNewShelf() {
    // The light scheme's accent is the system's standard blue.
    return Shelf::create(QStringLiteral("New Shelf"), ShelfColorData::fromColor(SystemColors::accent(false)),
                         QStringLiteral("tray"));
}
