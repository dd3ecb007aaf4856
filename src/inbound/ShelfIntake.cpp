/*
 * Searches lists of shelves and appends or announces a shelf on behalf of the callers. The
 * searches work on the list passed in, not on the manager's current one, so their answer is only
 * as fresh as that list.
 */
#include "inbound/ShelfIntake.h"

#include "model/Shelf.h"
#include "model/ShelfColorData.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"

#include <QColor>
#include <QVariant>

#include <algorithm>

bool ShelfIntake::hasShelf(const QList<Shelf>& shelves, const QUuid& id) {
    return std::any_of(shelves.cbegin(), shelves.cend(), [&](const Shelf& shelf) { return shelf.id == id; });
}

std::optional<QUuid> ShelfIntake::firstShelfNamed(const QList<Shelf>& shelves, const QString& name) {
    for (const Shelf& shelf : shelves) {
        if (shelf.name == name)
            return shelf.id;
    }
    return std::nullopt;
}

bool ShelfIntake::isOnAnyShelf(const QList<Shelf>& shelves, const QUrl& url) {
    // One resolver reads each folder of moved files once, however many of them there are.
    Bookmark::Resolver resolver;
    for (const Shelf& shelf : shelves) {
        for (const ShelfFile& file : shelf.files) {
            // The stored URL is compared first, so a bookmark is resolved only when that differs.
            // The bookmark finds a file that was moved after it was put on the shelf.
            if (file.url == url || (file.bookmarkData && file.resolvedURL(resolver) == url))
                return true;
        }
    }
    return false;
}

QUuid ShelfIntake::appendNewShelf(ShelfManager& manager, const QString& name, const QString& icon) {
    // No colour given is the system's standard blue.
    const Shelf shelf = Shelf::create(name, ShelfColorData::fromColor(QColor()), icon);
    manager.appendShelf(shelf);
    // Callers need this id straight away, to add files to the new shelf and to ask for its window.
    return shelf.id;
}

void ShelfIntake::postOpenSpecificShelf(const QUuid& id) {
    EventBus::shared().post(AppNotifications::openSpecificShelf,
                            {{QStringLiteral("id"), QVariant::fromValue(id)}});
}
