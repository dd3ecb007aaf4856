/*
 * Turns stored values into typed settings and back, with the caller's fallback used where a stored
 * value does not fit. The strict readers look at the type of the QVariant from object(), while the
 * loose ones let UserDefaults convert. Percent narrows what WholeNumber reads, and storedJson()
 * hands back a parsed document whose shape the caller must still check. Reading leaves the
 * defaults unchanged, so an unfit value stays stored until the next write.
 */
#include "settings/SettingCodecs.h"

#include "platform/JsonCodec.h"

#include <algorithm>
#include <cmath>

namespace SettingCodecs {

bool Flag::read(const UserDefaults& defaults, const QString& key, bool fallback) {
    const QVariant value = defaults.object(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        // Other integers are refused, not treated as true: a stored 2 gives the fallback.
        if (value.toLongLong() == 0 || value.toLongLong() == 1)
            return value.toLongLong() == 1;
        return fallback;
    case QMetaType::Double:
        if (value.toDouble() == 0.0 || value.toDouble() == 1.0)
            return value.toDouble() == 1.0;
        return fallback;
    default:
        return fallback;
    }
}

bool LooseFlag::read(const UserDefaults& defaults, const QString& key, bool fallback) {
    return defaults.contains(key) ? defaults.boolean(key) : fallback;
}

qint64 LooseInteger::read(const UserDefaults& defaults, const QString& key, qint64 fallback) {
    return defaults.contains(key) ? defaults.integer(key) : fallback;
}

std::optional<qint64> WholeNumber::read(const UserDefaults& defaults, const QString& key) {
    const QVariant value = defaults.object(key);
    if (value.metaType().id() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::Double) {
        const double d = value.toDouble();
        // NaN fails the first test, since it equals nothing. The upper bound is strict because
        // 2^63 is exact as a double but one above the largest qint64, so converting it would be
        // undefined. 3.0 gives 3; 3.5 gives no value.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return std::nullopt;
}

qint64 WholeNumber::read(const UserDefaults& defaults, const QString& key, qint64 fallback) {
    return read(defaults, key).value_or(fallback);
}

qint64 Percent::read(const UserDefaults& defaults, const QString& key, qint64 fallback) {
    // The clamp also covers the fallback: a stored 250 reads as 100, and a fallback of -5 would
    // read as 0.
    return std::clamp<qint64>(WholeNumber::read(defaults, key, fallback), 0, 100);
}

qint64 PositiveCount::read(const UserDefaults& defaults, const QString& key, qint64 fallback) {
    const qint64 count = defaults.integer(key);
    // A stored 0 or negative number gives the fallback, so zero cannot be kept as a setting here.
    return count > 0 ? count : fallback;
}

QString Text::read(const UserDefaults& defaults, const QString& key, const QString& fallback) {
    return defaults.string(key).value_or(fallback);
}

void Text::write(UserDefaults& defaults, const QString& key, const QString& value) {
    defaults.setString(key, value);
}

std::optional<QUuid> ShelfID::read(const UserDefaults& defaults, const QString& key,
                                   const std::optional<QUuid>& fallback) {
    const std::optional<QString> text = defaults.string(key);
    if (!text)
        return fallback;
    const std::optional<QUuid> id = JsonCodec::parseUuid(*text);
    // Text that does not parse as a UUID gives the fallback, just as a missing key does.
    return id ? id : fallback;
}

void ShelfID::write(UserDefaults& defaults, const QString& key, const std::optional<QUuid>& value) {
    defaults.setString(key, value ? JsonCodec::uuidString(*value) : QString());
}

QUrl FolderPath::read(const UserDefaults& defaults, const QString& key, const QUrl& fallback) {
    const std::optional<QString> path = defaults.string(key);
    if (!path)
        return fallback;
    // An empty string is a stored choice of no folder and overrides the fallback; only a key
    // without a string gives the fallback.
    return path->isEmpty() ? QUrl() : QUrl::fromLocalFile(*path);
}

void FolderPath::write(UserDefaults& defaults, const QString& key, const QUrl& value) {
    defaults.setString(key, value.isEmpty() ? QString() : value.toLocalFile());
}

ImageDimensionsPreset ImageDimensions::read(const UserDefaults& defaults, const QString& key,
                                            ImageDimensionsPreset fallback) {
    const std::optional<QString> stored = defaults.string(key);
    return (stored ? imageDimensionsFromStoredValue(*stored) : std::nullopt).value_or(fallback);
}

std::optional<QJsonDocument> storedJson(const UserDefaults& defaults, const QString& key) {
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data)
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace SettingCodecs
