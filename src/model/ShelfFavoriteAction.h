#pragma once

#include "model/ShelfFavoriteDestination.h"
#include "model/ShelfFavoriteEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// A favourite button of a shelf: one tool's preset pinned for a one-click run.
struct ShelfFavoriteAction final {
    QUuid id;
    ShelfFavoriteToolKind tool = ShelfFavoriteToolKind::archive;
    QUuid presetID;
    QString presetName;
    ShelfFavoriteScope scope = ShelfFavoriteScope::selectionOrAll;
    ShelfFavoriteDestinationMode destinationMode = ShelfFavoriteDestinationMode::askEachTime;
    std::optional<ShelfFavoriteDestination> destination;
    std::optional<QString> customLabel;

    // A missing "id" gets a new identifier; a missing "destinationMode" depends on the tool.
    static std::optional<ShelfFavoriteAction> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const ShelfFavoriteAction& x, const ShelfFavoriteAction& y);
};
