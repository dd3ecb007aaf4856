#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// The saved output folder of a favourite button.
struct ShelfFavoriteDestination final {
    QString path;
    std::optional<QByteArray> bookmarkData;

    // The bookmark's folder while it resolves (staleness ignored), else the folder at `path`.
    QUrl resolvedURL() const;

    static std::optional<ShelfFavoriteDestination> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const ShelfFavoriteDestination& x, const ShelfFavoriteDestination& y);
};
