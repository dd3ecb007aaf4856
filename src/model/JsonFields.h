#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <limits>
#include <optional>

// Reading of the keys of stored records. A required key that is missing, null or of the wrong type
// fails; an optional key that is missing or null is absent, and one of the wrong type fails.
class JsonFields final {
public:
    JsonFields() = delete;

    static std::optional<QString> readString(const QJsonValue& value) {
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
    static std::optional<bool> readBool(const QJsonValue& value) {
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    }
    // Whole numbers only.
    static std::optional<qint64> readInt64(const QJsonValue& value) {
        if (!value.isDouble())
            return std::nullopt;
        constexpr qint64 invalid = std::numeric_limits<qint64>::min();
        const qint64 n = value.toInteger(invalid);
        if (n == invalid && value.toDouble() != double(invalid))
            return std::nullopt;
        return n;
    }

    static bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

    // True with `out` set when the key reads; false otherwise.
    template <typename T, typename Reader>
    static bool readRequired(const QJsonObject& object, const char* key, Reader read, T& out) {
        const auto value = read(object.value(QLatin1String(key)));
        if (!value)
            return false;
        out = *value;
        return true;
    }

    // True with `out` empty when the key is absent; true with `out` set when it reads; false when a
    // present value does not read.
    template <typename T, typename Reader>
    static bool readOptional(const QJsonObject& object, QLatin1StringView key, Reader read,
                             std::optional<T>& out) {
        const QJsonValue value = object.value(key);
        out.reset();
        if (isAbsent(value))
            return true;
        out = read(value);
        return out.has_value();
    }
};
