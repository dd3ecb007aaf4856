/*
 * Converts UUIDs, byte arrays, URLs and doubles to and from JSON values. The text functions do the
 * work, and the read and write functions wrap them, turning away a JSON value of the wrong type
 * instead of converting it. Failure is an empty optional, or false from appendUrlBytes, on which
 * both urlBytes and urlString are built.
 */
#include "platform/JsonCodec.h"

#include <cmath>
#include <cstring>

namespace {
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isBase64Char(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

// Only an empty host counts, so a file URL with a host, query or fragment is written in QUrl's
// general form instead, which keeps those parts.
bool isLocalFileUrl(const QUrl& url) {
    return url.scheme() == QLatin1String("file") && url.host().isEmpty() && !url.hasQuery() &&
           !url.hasFragment();
}
} // namespace

QString JsonCodec::uuidString(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> JsonCodec::parseUuid(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // 36 characters are 32 hex digits and four dashes, at exactly these places. The check
        // comes first because QUuid::fromString also takes other forms, such as one in braces.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QJsonValue JsonCodec::writeUuid(const QUuid& uuid) {
    return uuidString(uuid);
}

std::optional<QUuid> JsonCodec::readUuid(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return parseUuid(value.toString());
}

QString JsonCodec::base64String(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

std::optional<QByteArray> JsonCodec::parseBase64(QStringView text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Counts two "=" at most. In "A===" the third one is left to the alphabet check below, which
    // refuses it.
    for (qsizetype i = text.size(); i > 0 && padding < 2 && text[i - 1] == u'='; --i)
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(text[i]))
            return std::nullopt;
    }
    const QByteArray encoded = text.toLatin1();
    // "QQ==" and "QR==" both decode to the single byte "A", but only the first is what encoding
    // gives back, so the second is refused. Empty text gives an empty array.
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding rejects stray bits in the last group, so every accepted text is the canonical one.
    if (!decoded || decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return decoded.decoded;
}

QJsonValue JsonCodec::writeData(const QByteArray& data) {
    return base64String(data);
}

std::optional<QByteArray> JsonCodec::readData(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return parseBase64(value.toString());
}

std::optional<QString> JsonCodec::urlString(const QUrl& url) {
    const auto bytes = urlBytes(url);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<QByteArray> JsonCodec::urlBytes(const QUrl& url) {
    QByteArray bytes;
    if (!appendUrlBytes(bytes, url))
        return std::nullopt;
    return bytes;
}

bool JsonCodec::appendUrlBytes(QByteArray& out, const QUrl& url) {
    if (!url.isValid() || url.isRelative())
        return false;
    if (!isLocalFileUrl(url)) {
        out.append(url.toString(QUrl::FullyEncoded).toUtf8());
        return true;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/'))
        return false;
    // The characters macOS leaves as they are in a file URL's path; everything else is escaped.
    static constexpr char kKept[] = "!$&'()*+,/:=@";
    static constexpr char kScheme[] = "file://";
    // Marks where this URL begins, so that what the caller already has in the buffer survives both
    // truncations below.
    const qsizetype start = out.size();
    // Most paths are ASCII, escaped here as QUrl::toPercentEncoding would, without its copies: a list of
    // many files is mostly their paths.
    constexpr char kHex[] = "0123456789ABCDEF";
    // Room for the worst case, three bytes for each character; the unused end is cut off after the
    // loop. The write pointer is taken only after this, since resizing may move the buffer.
    out.resize(start + qsizetype(sizeof kScheme - 1) + 3 * path.size());
    char* p = out.data() + start;
    std::memcpy(p, kScheme, sizeof kScheme - 1);
    p += sizeof kScheme - 1;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        // The first character beyond ASCII drops what was written so far and leaves the whole path
        // to Qt, which escapes its UTF-8 bytes: "é" becomes "%C3%A9".
        if (u >= 0x80) {
            out.truncate(start);
            out.append(kScheme).append(QUrl::toPercentEncoding(path, kKept));
            return true;
        }
        // NUL is excluded by hand because strchr() would find it as the end of kKept. Anything not
        // kept becomes two hex digits after a percent sign, a space (0x20) giving "%20".
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
            u == u'.' || u == u'_' || u == u'~' || (u != 0 && std::strchr(kKept, int(u)))) {
            *p++ = char(u);
        } else {
            *p++ = '%';
            *p++ = kHex[u >> 4];
            *p++ = kHex[u & 0xf];
        }
    }
    out.truncate(p - out.constData());
    return true;
}

std::optional<QUrl> JsonCodec::parseUrl(QStringView text) {
    const QUrl url(text.toString(), QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    // Refuses "file:a.txt", which has a scheme and so is not relative, yet names no absolute path.
    if (url.scheme() == QLatin1String("file") && !url.path().startsWith(u'/'))
        return std::nullopt;
    return url;
}

std::optional<QJsonValue> JsonCodec::writeUrl(const QUrl& url) {
    const auto text = urlString(url);
    if (!text)
        return std::nullopt;
    return QJsonValue(*text);
}

std::optional<QUrl> JsonCodec::readUrl(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return parseUrl(value.toString());
}

std::optional<QJsonValue> JsonCodec::writeDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return QJsonValue(value);
}

std::optional<double> JsonCodec::readDouble(const QJsonValue& value) {
    // A number stored as text is refused, while a whole number passes, as QJsonValue counts it as
    // a double.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}
