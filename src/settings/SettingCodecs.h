#pragma once

#include "platform/UserDefaults.h"
#include "settings/ConversionOptions.h"
#include "settings/RawEnum.h"

#include <QJsonDocument>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// How a plain setting is read from the user defaults and written back. Each rule takes what earlier
// versions may have stored under the key and falls back to the setting's default for anything else;
// writing stores the value in its one kind.
namespace SettingCodecs {

struct StoredAsBool {
    static void write(UserDefaults& defaults, const QString& key, bool value) {
        defaults.setBool(key, value);
    }
};
struct StoredAsInteger {
    static void write(UserDefaults& defaults, const QString& key, qint64 value) {
        defaults.setInteger(key, value);
    }
};

// A raw value, matched exactly.
struct Choice {
    template <typename E> static E read(const UserDefaults& defaults, const QString& key, E fallback) {
        const std::optional<QString> raw = defaults.string(key);
        return raw ? enumFromRaw<E>(*raw).value_or(fallback) : fallback;
    }
    template <typename E> static void write(UserDefaults& defaults, const QString& key, E value) {
        defaults.setString(key, rawValue(value));
    }
};

// A Boolean, or the number 0 or 1.
struct Flag : StoredAsBool {
    static bool read(const UserDefaults& defaults, const QString& key, bool fallback);
};

// Anything UserDefaults::boolean() reads: "YES", "true", any non-zero number.
struct LooseFlag : StoredAsBool {
    static bool read(const UserDefaults& defaults, const QString& key, bool fallback);
};

// Anything UserDefaults::integer() reads: a truncated double, a string's leading number.
struct LooseInteger : StoredAsInteger {
    static qint64 read(const UserDefaults& defaults, const QString& key, qint64 fallback);
};

// An integer, or a double without a fraction.
struct WholeNumber : StoredAsInteger {
    static std::optional<qint64> read(const UserDefaults& defaults, const QString& key);
    static qint64 read(const UserDefaults& defaults, const QString& key, qint64 fallback);
};

// A whole number, limited to 0 … 100 when read.
struct Percent : StoredAsInteger {
    static qint64 read(const UserDefaults& defaults, const QString& key, qint64 fallback);
};

// Like LooseInteger, above zero.
struct PositiveCount : StoredAsInteger {
    static qint64 read(const UserDefaults& defaults, const QString& key, qint64 fallback);
};

// A string, or a number's text.
struct Text {
    static QString read(const UserDefaults& defaults, const QString& key, const QString& fallback);
    static void write(UserDefaults& defaults, const QString& key, const QString& value);
};

// A shelf's UUID, either case, written upper-case; the empty string for none.
struct ShelfID {
    static std::optional<QUuid> read(const UserDefaults& defaults, const QString& key,
                                     const std::optional<QUuid>& fallback);
    static void write(UserDefaults& defaults, const QString& key, const std::optional<QUuid>& value);
};

// A folder's path, the empty string for none.
struct FolderPath {
    static QUrl read(const UserDefaults& defaults, const QString& key, const QUrl& fallback);
    static void write(UserDefaults& defaults, const QString& key, const QUrl& value);
};

// A dimensions preset; portrait ratios and video frame sizes read as their landscape preset.
struct ImageDimensions : Choice {
    static ImageDimensionsPreset read(const UserDefaults& defaults, const QString& key,
                                      ImageDimensionsPreset fallback);
};

// The JSON document of a record kept as a data value; no value for anything else.
std::optional<QJsonDocument> storedJson(const UserDefaults& defaults, const QString& key);

} // namespace SettingCodecs
