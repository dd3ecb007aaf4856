#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The stored settings of the flatten tool. `duplicateMode` and `operation` hold raw values of
// FlattenDuplicateMode and FlattenOperation (tools/flatten/FlattenOptions.h), kept as text as stored.
struct FlattenPreset final {
    QUuid id;
    QString name;
    QString duplicateMode;
    QString operation;

    // A missing "id" gets a new identifier.
    static std::optional<FlattenPreset> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};
