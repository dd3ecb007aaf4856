#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The stored settings of the archive tool. `format` and `compressionLevel` hold raw values of
// ArchiveFormat and CompressionLevel. `password` is the real password in memory; the preset store keeps
// it in the secret store, not in the stored JSON.
struct ArchivePreset final {
    QUuid id;
    QString name;
    QString format;
    QString compressionLevel;
    bool usePassword = false;
    QString password;
    bool zipIndividually = false;
    bool removeOriginals = false;

    // Every key is required.
    static std::optional<ArchivePreset> fromJson(const QJsonValue& value);
    // Writes `password` as it is; the store passes a copy with the password it means to store.
    QJsonObject toJson() const;
};
