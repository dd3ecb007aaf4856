#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <optional>

// The strict value codecs every stored JSON record goes through. Readers accept only the exact form the
// writers produce (so a damaged record is noticed instead of half-read); writers refuse what JSON cannot
// hold faithfully.
class JsonCodec final {
public:
    JsonCodec() = delete;

    // Upper-case 8-4-4-4-12 without braces.
    static QString uuidString(const QUuid& uuid);
    // Only the 8-4-4-4-12 form, either case: no braces, no missing dashes, no whitespace.
    static std::optional<QUuid> parseUuid(QStringView text);
    static QJsonValue writeUuid(const QUuid& uuid);
    static std::optional<QUuid> readUuid(const QJsonValue& value);

    // Standard alphabet with padding.
    static QString base64String(const QByteArray& data);
    // Only canonical padded Base64: no whitespace, no URL-safe alphabet, no missing padding.
    static std::optional<QByteArray> parseBase64(QStringView text);
    static QJsonValue writeData(const QByteArray& data);
    static std::optional<QByteArray> readData(const QJsonValue& value);

    // An absolute URL in its percent-encoded form; a local file URL is written the way macOS writes
    // one ("file:///a%20b/%C3%A9.txt"). No value for a relative or invalid URL.
    static std::optional<QString> urlString(const QUrl& url);
    // The same text as UTF-8, made without a detour through QString for a local file URL.
    static std::optional<QByteArray> urlBytes(const QUrl& url);
    // The same appended to `out`; false, with nothing appended, when there is none.
    static bool appendUrlBytes(QByteArray& out, const QUrl& url);
    // Absolute, well-formed URLs only; a file URL needs an absolute path.
    static std::optional<QUrl> parseUrl(QStringView text);
    static std::optional<QJsonValue> writeUrl(const QUrl& url);
    static std::optional<QUrl> readUrl(const QJsonValue& value);

    // No value for NaN or an infinity, which JSON cannot hold (Qt would write null).
    static std::optional<QJsonValue> writeDouble(double value);
    static std::optional<double> readDouble(const QJsonValue& value);
};
