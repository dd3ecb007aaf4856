/*
 * Turns a saved output folder into a URL and reads and writes its JSON record. The bookmark is
 * tried first, with the plain path as fallback.
 */
#include "model/ShelfFavoriteDestination.h"

#include "model/CanonicalText.h"
#include "model/JsonFields.h"
#include "platform/Bookmark.h"
#include "platform/JsonCodec.h"

QUrl ShelfFavoriteDestination::resolvedURL() const {
    if (bookmarkData) {
        if (const auto resolution = Bookmark::resolve(*bookmarkData))
            return QUrl::fromLocalFile(resolution->path);
    }
    QString folder = path;
    // A URL names a folder by its trailing slash: "/a/out" becomes "/a/out/", while "/a/out/"
    // stays as it is.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QUrl::fromLocalFile(folder);
}

std::optional<ShelfFavoriteDestination> ShelfFavoriteDestination::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto path = JsonFields::readString(o.value(QLatin1String("path")));
    if (!path)
        return std::nullopt;
    ShelfFavoriteDestination d{*path, std::nullopt};
    // A false result drops the whole destination, not just its bookmark.
    if (!JsonFields::readOptional(o, QLatin1String("bookmarkData"), JsonCodec::readData, d.bookmarkData))
        return std::nullopt;
    return d;
}

QJsonObject ShelfFavoriteDestination::toJson() const {
    QJsonObject o;
    o.insert(QLatin1String("path"), path);
    if (bookmarkData)
        o.insert(QLatin1String("bookmarkData"), JsonCodec::writeData(*bookmarkData));
    return o;
}

// Bookmarks compare byte for byte, and a missing one differs from an empty one.
bool operator==(const ShelfFavoriteDestination& x, const ShelfFavoriteDestination& y) {
    return canonicallyEqual(x.path, y.path) && x.bookmarkData == y.bookmarkData;
}
