#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The JSON form of the user defaults file. Qt's JSON parser reads 3.0 as an integer and a "$data" object
// as a dictionary, so the file has its own coding: a number with a fraction or an exponent is a double,
// any other number an integer, and data is an object whose one member "$data" holds canonical Base64.
// Values are bool, qint64, double, QString, QByteArray, QVariantList or QVariantMap, nested likewise.
class DefaultsJsonCodec final {
public:
    DefaultsJsonCodec() = delete;

    // `value` as one of the stored kinds (narrower integers widened, string lists made lists); no value
    // for what the file cannot hold: a non-finite double, a date, a dictionary that would read back as
    // data.
    static std::optional<QVariant> storable(const QVariant& value);

    // One stored value's JSON text, as the file holds it.
    static QByteArray encodeValue(const QVariant& value);
    // The whole file: one top-level member per line, keys in order.
    static QByteArray encodeFile(const QVariantMap& values);
    // Reads leniently where that loses nothing else: a value of no storable kind (null, a number beyond a
    // double, a lone surrogate, malformed data) makes only its top-level key absent; a byte-order mark is
    // skipped and text after the object is ignored; a value nested too deeply to read is of no storable
    // kind. No value when the text holds no complete object. `unreadable` receives the text of each
    // top-level value left out.
    static std::optional<QVariantMap> decodeFile(const QByteArray& text,
                                                 QMap<QString, QByteArray>* unreadable = nullptr);
};
