/*
 * Keeps the installed locator in one plain pointer that it never deletes, and builds and matches
 * window identifiers through the same JsonCodec::uuidString, so both sides spell a shelf's id
 * alike.
 */
#include "model/ShelfWindowLocator.h"

#include "platform/JsonCodec.h"

namespace {
ShelfWindowLocator* g_locator = nullptr;
} // namespace

ShelfWindowLocator* ShelfWindowLocator::shared() {
    return g_locator;
}

void ShelfWindowLocator::setShared(ShelfWindowLocator* locator) {
    g_locator = locator;
}

QString ShelfWindowLocator::windowIdentifier(const QUuid& id) {
    return QStringLiteral("brimvale-shelf-") + JsonCodec::uuidString(id);
}

bool ShelfWindowLocator::identifierBelongsToShelf(const QString& identifier, const QUuid& id) {
    return !identifier.isEmpty() && identifier.contains(JsonCodec::uuidString(id));
}
