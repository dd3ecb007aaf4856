#include "model/ShelfListJson.h"

#include "platform/JsonCodec.h"

#include <QJsonDocument>

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Writes like QJsonDocument::toJson: '"', '\\' and control characters escaped, everything else as UTF-8,
// and a UTF-16 unit that is no valid surrogate pair as a \u escape.
void appendString(QByteArray& out, QStringView text) {
    out.append('"');
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    while (s != end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out.append(char(u));
                continue;
            }
            out.append('\\');
            switch (u) {
            case u'"':
                out.append('"');
                break;
            case u'\\':
                out.append('\\');
                break;
            case 0x08:
                out.append('b');
                break;
            case 0x0c:
                out.append('f');
                break;
            case 0x0a:
                out.append('n');
                break;
            case 0x0d:
                out.append('r');
                break;
            case 0x09:
                out.append('t');
                break;
            default: {
                const char escape[] = {'u', '0', '0', kHex[u >> 4], kHex[u & 0xf]};
                out.append(escape, sizeof escape);
            }
            }
        } else if (u < 0x800) {
            const char bytes[] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            out.append(bytes, sizeof bytes);
        } else if (!QChar::isSurrogate(u)) {
            const char bytes[] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)),
                                  char(0x80 | (u & 0x3f))};
            out.append(bytes, sizeof bytes);
        } else if (QChar::isHighSurrogate(u) && s != end && QChar::isLowSurrogate(*s)) {
            const char32_t c = QChar::surrogateToUcs4(u, *s++);
            const char bytes[] = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)),
                                  char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f))};
            out.append(bytes, sizeof bytes);
        } else {
            const char escape[] = {
                '\\', 'u', kHex[u >> 12], kHex[(u >> 8) & 0xf], kHex[(u >> 4) & 0xf], kHex[u & 0xf]};
            out.append(escape, sizeof escape);
        }
    }
    out.append('"');
}

// Text that is ASCII already (a URL's encoded form), escaped by the same rules.
void appendAscii(QByteArray& out, const QByteArray& text) {
    for (const char c : text) {
        if (uchar(c) < 0x20 || c == '"' || c == '\\') {
            appendString(out, QString::fromUtf8(text));
            return;
        }
    }
    out.append('"').append(text).append('"');
}

void appendUuid(QByteArray& out, const QUuid& id) {
    char text[38];
    char* p = text;
    *p++ = '"';
    const auto hex = [&p](quint64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *p++ = kUpperHex[(value >> shift) & 0xf];
    };
    hex(id.data1, 8);
    *p++ = '-';
    hex(id.data2, 4);
    *p++ = '-';
    hex(id.data3, 4);
    *p++ = '-';
    hex((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    *p++ = '-';
    for (int i = 2; i < 8; ++i)
        hex(id.data4[i], 2);
    *p++ = '"';
    out.append(text, p - text);
}

void appendKey(QByteArray& out, bool& first, const char* key) {
    if (!first)
        out.append(',');
    first = false;
    out.append('"').append(key).append("\":");
}

// The destination's and the file's bookmark are both written as Base64.
void appendData(QByteArray& out, const QByteArray& data) {
    out.append('"').append(data.toBase64()).append('"');
}

void appendFavorite(QByteArray& out, const ShelfFavoriteAction& favorite) {
    // Keys in the order QJsonObject keeps them: sorted.
    bool first = true;
    out.append('{');
    if (favorite.customLabel) {
        appendKey(out, first, "customLabel");
        appendString(out, *favorite.customLabel);
    }
    if (favorite.destination) {
        appendKey(out, first, "destination");
        bool inner = true;
        out.append('{');
        if (favorite.destination->bookmarkData) {
            appendKey(out, inner, "bookmarkData");
            appendData(out, *favorite.destination->bookmarkData);
        }
        appendKey(out, inner, "path");
        appendString(out, favorite.destination->path);
        out.append('}');
    }
    appendKey(out, first, "destinationMode");
    appendString(out, rawValue(favorite.destinationMode));
    appendKey(out, first, "id");
    appendUuid(out, favorite.id);
    appendKey(out, first, "presetID");
    appendUuid(out, favorite.presetID);
    appendKey(out, first, "presetName");
    appendString(out, favorite.presetName);
    appendKey(out, first, "scope");
    appendString(out, rawValue(favorite.scope));
    appendKey(out, first, "tool");
    appendString(out, rawValue(favorite.tool));
    out.append('}');
}

// False, with nothing written, when a URL of the file cannot be written.
bool appendFile(QByteArray& out, const ShelfFile& file) {
    const auto url = JsonCodec::urlBytes(file.url);
    std::optional<QByteArray> source;
    if (file.sourceURL) {
        source = JsonCodec::urlBytes(*file.sourceURL);
        if (!source)
            return false;
    }
    if (!url)
        return false;
    bool first = true;
    out.append('{');
    if (file.bookmarkData) {
        appendKey(out, first, "bookmarkData");
        appendData(out, *file.bookmarkData);
    }
    appendKey(out, first, "id");
    appendUuid(out, file.id);
    if (source) {
        appendKey(out, first, "sourceURL");
        appendAscii(out, *source);
    }
    appendKey(out, first, "url");
    appendAscii(out, *url);
    out.append('}');
    return true;
}

// False, with nothing written, when the shelf's own fields cannot be written.
bool appendShelf(QByteArray& out, const Shelf& shelf, QByteArrayView unread) {
    const auto color = shelf.colorData.toJson();
    const auto folder = JsonCodec::urlBytes(shelf.folderURL.isEmpty()
                                                ? QUrl::fromLocalFile(Shelf::storageFolderPath(shelf.id))
                                                : shelf.folderURL);
    if (!color || !folder)
        return false;
    bool first = true;
    out.append('{');
    appendKey(out, first, "colorData");
    // Four numbers a shelf: written by Qt itself, so that they read exactly as they always have.
    out.append(QJsonDocument(*color).toJson(QJsonDocument::Compact));
    appendKey(out, first, "favoriteButtonDisplayMode");
    appendString(out, rawValue(shelf.favoriteButtonDisplayMode));
    appendKey(out, first, "favorites");
    out.append('[');
    for (qsizetype i = 0; i < shelf.favorites.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendFavorite(out, shelf.favorites[i]);
    }
    out.append(']');
    appendKey(out, first, "files");
    out.append('[');
    bool firstFile = true;
    for (const ShelfFile& file : shelf.files) {
        const qsizetype mark = out.size();
        if (!firstFile)
            out.append(',');
        if (!appendFile(out, file)) {
            out.truncate(mark);
            qWarning("Brimvale: a file on the shelf \"%s\" cannot be saved and is left out of the list: %s",
                     qPrintable(shelf.name), file.url.toEncoded().constData());
            continue;
        }
        firstFile = false;
    }
    if (!unread.isEmpty()) {
        if (!firstFile)
            out.append(',');
        out.append(unread);
    }
    out.append(']');
    appendKey(out, first, "folderURL");
    appendAscii(out, *folder);
    appendKey(out, first, "icon");
    appendString(out, shelf.icon);
    appendKey(out, first, "id");
    appendUuid(out, shelf.id);
    appendKey(out, first, "name");
    appendString(out, shelf.name);
    if (shelf.tuckedEdge) {
        appendKey(out, first, "tuckedEdge");
        appendString(out, rawValue(*shelf.tuckedEdge));
    }
    if (shelf.tuckedScreenID) {
        appendKey(out, first, "tuckedScreenID");
        appendString(out, *shelf.tuckedScreenID);
    }
    if (shelf.tuckedScreenName) {
        appendKey(out, first, "tuckedScreenName");
        appendString(out, *shelf.tuckedScreenName);
    }
    out.append('}');
    return true;
}

} // namespace

QByteArray ShelfListJson::encode(const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread) {
    // A file record is about 250 bytes; guessing the size spares most regrowing of a large list.
    qsizetype files = 0;
    for (const Shelf& shelf : shelves)
        files += shelf.files.size();
    qsizetype unreadBytes = 0;
    for (const QByteArrayView records : unread)
        unreadBytes += records.size();
    QByteArray out;
    out.reserve(2 + shelves.size() * 512 + files * 256 + unreadBytes);
    out.append('[');
    bool first = true;
    for (const Shelf& shelf : shelves) {
        const qsizetype mark = out.size();
        if (!first)
            out.append(',');
        if (!appendShelf(out, shelf, unread.value(shelf.id))) {
            out.truncate(mark);
            qWarning("Brimvale: the shelf \"%s\" cannot be saved and is left out of the list",
                     qPrintable(shelf.name));
            continue;
        }
        first = false;
    }
    out.append(']');
    return out;
}
