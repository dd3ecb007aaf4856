#pragma once

#include "model/ShelfColorData.h"
#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFavoriteEnums.h"
#include "model/ShelfFile.h"
#include "model/TuckEdge.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One shelf with its staged files, favourite buttons and tuck position.
struct Shelf final {
    QUuid id;
    QString name;
    ShelfColorData colorData;
    QString icon;
    // Always the folder storageFolderPath(id) names; a stored value is read but not trusted.
    QUrl folderURL;
    QList<ShelfFile> files;
    QList<ShelfFavoriteAction> favorites;
    ShelfFavoriteButtonDisplayMode favoriteButtonDisplayMode = ShelfFavoriteButtonDisplayMode::iconAndName;
    std::optional<TuckEdge> tuckedEdge;
    std::optional<QString> tuckedScreenID;
    std::optional<QString> tuckedScreenName;

    // <application support>/Shelves: the only folder shelf storage ever lives in.
    static QString shelvesFolderPath();
    // The storage folder of shelf `id`, derived from the id alone. Creates nothing.
    static QString storageFolderPath(const QUuid& id);
    // The storage folder of shelf `id`, created (with its parents) when missing; failures are ignored.
    static QUrl makeFolderURL(const QUuid& id);

    // A new shelf with a new id, its storage folder made, and no files, favourites or tuck position.
    static Shelf create(const QString& name, const ShelfColorData& colorData, const QString& icon);

    // Reading a shelf recreates its storage folder when it has gone missing.
    static std::optional<Shelf> fromJson(const QJsonValue& value);
    // Appends the stored file record `value` of shelf `shelfID` to `files`, or leaves out (and says so) a
    // record no drop could have made; false when the record is unreadable.
    static bool readFile(const QJsonValue& value, const QUuid& shelfID, QList<ShelfFile>& files);
    // No value when a colour component is not finite or a URL cannot be written.
    std::optional<QJsonObject> toJson() const;

    // Every field but `folderURL` counts.
    friend bool operator==(const Shelf& x, const Shelf& y);
};
