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

// A URL as urlBytes writes it, as JSON text; false, with nothing written, when it has no such form.
bool appendUrl(QByteArray& out, const QUrl& url) {
    const qsizetype start = out.size();
    out.append('"');
    if (!JsonCodec::appendUrlBytes(out, url)) {
        out.truncate(start);
        return false;
    }
    for (qsizetype i = start + 1; i < out.size(); ++i) {
        const char c = out.at(i);
        if (uchar(c) < 0x20 || c == '"' || c == '\\') {
            const QByteArray text = out.sliced(start + 1);
            out.truncate(start);
            appendString(out, QString::fromUtf8(text));
            return true;
        }
    }
    out.append('"');
    return true;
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

// The destination's and the file's bookmark are both written as Base64 (as QByteArray::toBase64 does,
// padded), straight into `out`.
void appendData(QByteArray& out, const QByteArray& data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype n = data.size();
    const qsizetype start = out.size();
    out.resize(start + 2 + (n + 2) / 3 * 4);
    char* p = out.data() + start;
    const auto* in = reinterpret_cast<const uchar*>(data.constData());
    *p++ = '"';
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint group = (uint(in[i]) << 16) | (uint(in[i + 1]) << 8) | in[i + 2];
        *p++ = kAlphabet[group >> 18];
        *p++ = kAlphabet[(group >> 12) & 0x3f];
        *p++ = kAlphabet[(group >> 6) & 0x3f];
        *p++ = kAlphabet[group & 0x3f];
    }
    if (i < n) {
        const uint group = (uint(in[i]) << 16) | (i + 1 < n ? uint(in[i + 1]) << 8 : 0);
        *p++ = kAlphabet[group >> 18];
        *p++ = kAlphabet[(group >> 12) & 0x3f];
        *p++ = i + 1 < n ? kAlphabet[(group >> 6) & 0x3f] : '=';
        *p++ = '=';
    }
    *p = '"';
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
    const qsizetype start = out.size();
    bool first = true;
    out.append('{');
    if (file.bookmarkData) {
        appendKey(out, first, "bookmarkData");
        appendData(out, *file.bookmarkData);
    }
    appendKey(out, first, "id");
    appendUuid(out, file.id);
    if (file.sourceURL) {
        appendKey(out, first, "sourceURL");
        if (!appendUrl(out, *file.sourceURL)) {
            out.truncate(start);
            return false;
        }
    }
    appendKey(out, first, "url");
    if (!appendUrl(out, file.url)) {
        out.truncate(start);
        return false;
    }
    out.append('}');
    return true;
}

// Where the list goes: into one buffer, or on to `put` in pieces as they fill. A piece goes on only after a
// whole file record, so that a record that cannot be written can still be taken back (a shelf is refused
// before anything of it is written).
class Out {
public:
    explicit Out(const FileOps::Put* put)
        : m_put(put) {
        if (m_put)
            bytes.reserve(kPieceBytes + 16 * 1024);
    }

    QByteArray bytes;

    void recordEnded() {
        if (m_put && bytes.size() >= kPieceBytes) {
            (*m_put)(bytes);
            bytes.truncate(0);
        }
    }
    // Stored bytes, handed on as they are rather than copied.
    void append(QByteArrayView stored) {
        if (!m_put) {
            bytes.append(stored);
            return;
        }
        (*m_put)(bytes);
        bytes.truncate(0);
        (*m_put)(stored);
    }
    void finish() {
        if (m_put && !bytes.isEmpty())
            (*m_put)(bytes);
    }

private:
    // Small enough to stay in the processor's cache and to come from memory the allocator has at hand:
    // a list of 100,000 files made in one buffer spent most of its time on fresh memory.
    static constexpr qsizetype kPieceBytes = 64 * 1024;
    const FileOps::Put* m_put;
};

// False, with nothing written, when the shelf's own fields cannot be written.
bool appendShelf(Out& to, const Shelf& shelf, QByteArrayView unread) {
    const auto color = shelf.colorData.toJson();
    const auto folder = JsonCodec::urlBytes(shelf.folderURL.isEmpty()
                                                ? QUrl::fromLocalFile(Shelf::storageFolderPath(shelf.id))
                                                : shelf.folderURL);
    if (!color || !folder)
        return false;
    QByteArray& out = to.bytes;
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
        to.recordEnded();
    }
    if (!unread.isEmpty()) {
        if (!firstFile)
            out.append(',');
        to.append(unread);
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

void writeList(Out& to, const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread) {
    to.bytes.append('[');
    bool first = true;
    for (const Shelf& shelf : shelves) {
        const qsizetype mark = to.bytes.size();
        if (!first)
            to.bytes.append(',');
        if (!appendShelf(to, shelf, unread.value(shelf.id))) {
            to.bytes.truncate(mark);
            qWarning("Brimvale: the shelf \"%s\" cannot be saved and is left out of the list",
                     qPrintable(shelf.name));
            continue;
        }
        first = false;
        to.recordEnded();
    }
    to.bytes.append(']');
    to.finish();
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
    Out out(nullptr);
    out.bytes.reserve(2 + shelves.size() * 512 + files * 256 + unreadBytes);
    writeList(out, shelves, unread);
    return out.bytes;
}

void ShelfListJson::write(const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread,
                          const FileOps::Put& put) {
    Out out(&put);
    writeList(out, shelves, unread);
}
