/*
 * Converts settings between QVariant maps and JSON text so that integers, doubles and byte data
 * keep their kinds. storable() first narrows a value to bool, qint64, finite double, string, byte
 * array, list or map; the writer handles these kinds alone, so values must pass through it before
 * they are encoded. The reader descends recursively and tells two failures apart: broken syntax
 * rejects the whole text, while valid JSON that fits no storable kind costs just its top-level
 * entry, whose raw text is kept.
 */
#include "platform/DefaultsJsonCodec.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Marks byte data: an object with this single key holds base64, so {"$data":"AQI="} stands for the
// two bytes 01 02.
const QString kDataKey = QStringLiteral("$data");

// Turns a value handed in by a caller into one of the stored kinds, recursively.
std::optional<QVariant> storableValue(const QVariant& value) {
    // The choice goes by exact type: an invalid QVariant or a type not listed gives no value.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Smaller integers widen to qint64, because the writer has a case for LongLong alone.
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Above 9223372036854775807 the number no longer fits qint64 and becomes a double, rounded
        // to 53 bits: 18446744073709551615 turns into 18446744073709551616.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return QVariant(double(u));
        return QVariant(qint64(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no way to write NaN or infinity.
        if (!std::isfinite(d))
            return std::nullopt;
        return QVariant(d);
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& item : value.toList()) {
            auto n = storableValue(item);
            // One item that cannot be stored fails the whole list, at whatever depth; nothing is
            // dropped silently.
            if (!n)
                return std::nullopt;
            out.append(*n);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        // Would read back as a data value.
        if (map.size() == 1 && map.contains(kDataKey))
            return std::nullopt;
        QVariantMap out;
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto n = storableValue(it.value());
            if (!n)
                return std::nullopt;
            out.insert(it.key(), *n);
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

// Appends to one buffer and checks nothing: its input must already have gone through
// storableValue().
class JsonWriter {
public:
    QByteArray writeOne(const QVariant& value) {
        m_out.clear();
        writeValue(value);
        return m_out;
    }

    // Puts each top-level entry on its own line and leaves nested values compact. QVariantMap is
    // sorted by key, so equal maps give equal bytes.
    QByteArray write(const QVariantMap& top) {
        m_out = "{";
        bool first = true;
        for (auto it = top.begin(); it != top.end(); ++it) {
            m_out += first ? "\n    " : ",\n    ";
            first = false;
            writeString(it.key());
            m_out += ": ";
            writeValue(it.value());
        }
        // `first` is still true for an empty map, which gives "{}" on one line.
        m_out += first ? "}\n" : "\n}\n";
        return m_out;
    }

private:
    void writeValue(const QVariant& v) {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            m_out += v.toBool() ? "true" : "false";
            break;
        case QMetaType::LongLong:
            m_out += QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double: {
            // The shortest digits that read back as the same double, in the C locale whatever the
            // user's is.
            QByteArray text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
            // A double of 3 prints as "3", which the reader would take for an integer, so it
            // becomes "3.0". "1e+20" already reads as a double.
            if (!text.contains('.') && !text.contains('e'))
                text += ".0";
            m_out += text;
            break;
        }
        case QMetaType::QString:
            writeString(v.toString());
            break;
        case QMetaType::QByteArray:
            // Base64 uses no quotes or backslashes, so it needs no escaping.
            m_out += "{\"$data\":\"" + v.toByteArray().toBase64() + "\"}";
            break;
        case QMetaType::QVariantList: {
            m_out += '[';
            bool first = true;
            for (const QVariant& item : v.toList()) {
                if (!first)
                    m_out += ',';
                first = false;
                writeValue(item);
            }
            m_out += ']';
            break;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            m_out += '{';
            bool first = true;
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (!first)
                    m_out += ',';
                first = false;
                writeString(it.key());
                m_out += ':';
                writeValue(it.value());
            }
            m_out += '}';
            break;
        }
        default:
            // Reaching this is undefined behaviour, for instance with a plain Int that was not
            // widened first.
            Q_UNREACHABLE();
        }
    }

    void writeString(const QString& s) {
        m_out += '"';
        for (const char c : s.toUtf8()) {
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (uchar(c) < 0x20)
                    m_out += "\\u00" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
                else
                    m_out += c;
            }
        }
        m_out += '"';
    }

    QByteArray m_out;
};

// Walks the text with m_pos as its single cursor. A reading method leaves it just past the value
// on success; after a failure the position means nothing. Nothing resets it, so one reader serves
// one text.
class JsonReader {
public:
    explicit JsonReader(const QByteArray& text)
        : m_text(text) {}

    std::optional<QVariantMap> readTop() {
        // Steps over a UTF-8 byte order mark, which is three bytes long.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '{')
            return std::nullopt;
        auto v = readObject(0);
        if (!v)
            return std::nullopt;
        return v->toMap();
    }

    // The text of each top-level value that readTop() left out.
    const QMap<QString, QByteArray>& unreadable() const { return m_unreadable; }

private:
    // Bounds the recursion, and with it the stack. The top object has depth 0; a container at
    // depth 257 is stepped over, while a plain value there is still read.
    static constexpr int kMaxDepth = 256;

    void skipSpace() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    bool consume(char c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool literal(const char* word) {
        const qsizetype n = qsizetype(qstrlen(word));
        // Near the end mid() returns fewer bytes, so the comparison fails without a bounds check.
        if (m_text.mid(m_pos, n) != word)
            return false;
        m_pos += n;
        return true;
    }

    // No value: the text is not JSON. An invalid QVariant: JSON holding a value of no storable kind.
    std::optional<QVariant> readValue(int depth) {
        skipSpace();
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_pos];
        if (depth > kMaxDepth && (c == '{' || c == '['))
            return skipContainer();
        if (c == '{')
            return readObject(depth);
        if (c == '[')
            return readArray(depth);
        if (c == '"') {
            auto s = readString();
            if (!s)
                return std::nullopt;
            return s->isValidUtf16() ? QVariant(*s) : QVariant();
        }
        if (literal("true"))
            return QVariant(true);
        if (literal("false"))
            return QVariant(false);
        if (literal("null"))
            return QVariant();
        if (c == '-' || (c >= '0' && c <= '9'))
            return readNumber();
        return std::nullopt;
    }

    // Steps over a container nested too deeply to be read (without recursion); what it held is no value
    // of a storable kind.
    std::optional<QVariant> skipContainer() {
        // Starts at 0 because the cursor still stands on the opening bracket, which the loop
        // counts first. Both kinds of bracket share the count; those inside strings are passed
        // over.
        int open = 0;
        bool inString = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (inString) {
                // Skips the escaped character too, or the quote in \" would seem to end the
                // string.
                if (c == '\\')
                    ++m_pos;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++open;
            } else if ((c == '}' || c == ']') && --open == 0) {
                return QVariant();
            }
        }
        return std::nullopt;
    }

    std::optional<QVariant> readObject(int depth) {
        ++m_pos;
        QVariantMap map;
        bool representable = true;
        // The last of several equal keys wins, across both maps: at the top, {"a":1,"a":null}
        // leaves no value for "a" and keeps the text "null", and in the reverse order 1 remains
        // and the text goes.
        const auto add = [&](const QString& key, const QVariant& value, qsizetype from) {
            if (value.isValid() && key.isValidUtf16()) {
                map.insert(key, value);
                if (depth == 0)
                    m_unreadable.remove(key);
                return;
            }
            // At the top only that key is lost (its text is kept); deeper, the value it belongs to.
            map.remove(key);
            representable = false;
            if (depth == 0 && key.isValidUtf16())
                m_unreadable.insert(key, m_text.mid(from, m_pos - from));
        };
        if (consume('}'))
            return finishObject(map, representable, depth);
        for (;;) {
            skipSpace();
            auto key = readString();
            if (!key || !consume(':'))
                return std::nullopt;
            skipSpace();
            // Taken after the spaces, so that the kept text begins with the value itself.
            const qsizetype from = m_pos;
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            add(*key, *value, from);
            // The next round demands a key, so a comma before the closing brace is a syntax error.
            if (consume(','))
                continue;
            if (consume('}'))
                return finishObject(map, representable, depth);
            return std::nullopt;
        }
    }

    static QVariant finishObject(const QVariantMap& map, bool representable, int depth) {
        // The top object stays a map even with "$data" as its single key, and entries it lost do
        // not invalidate it.
        if (depth == 0)
            return QVariant(map);
        if (!representable)
            return QVariant();
        if (map.size() == 1 && map.contains(kDataKey)) {
            const QVariant encoded = map.value(kDataKey);
            if (encoded.metaType().id() != QMetaType::QString)
                return QVariant();
            // Characters outside Latin-1 become '?', which is no base64 character and makes the
            // decoding fail.
            const QByteArray base64 = encoded.toString().toLatin1();
            // Requires full padding: "AQI" is refused, "AQI=" is accepted.
            if (base64.size() % 4 != 0)
                return QVariant();
            auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return QVariant();
            return QVariant(*decoded);
        }
        return QVariant(map);
    }

    std::optional<QVariant> readArray(int depth) {
        ++m_pos;
        QVariantList list;
        bool representable = true;
        if (consume(']'))
            return QVariant(list);
        for (;;) {
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // Reading goes on after an unstorable item, to check the remaining syntax and to leave
            // the cursor past the array.
            representable = representable && value->isValid();
            list.append(*value);
            if (consume(','))
                continue;
            if (consume(']'))
                return representable ? QVariant(list) : QVariant();
            return std::nullopt;
        }
    }

    std::optional<QVariant> readNumber() {
        const qsizetype start = m_pos;
        auto digits = [this] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_text[m_pos] == '-')
            ++m_pos;
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        // Refuses a lone "-" and leading zeros such as "01"; "0" itself passes.
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
            return std::nullopt;
        bool isDouble = false;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            isDouble = true;
            if (digits() == 0)
                return std::nullopt;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            isDouble = true;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return std::nullopt;
        }
        const QByteArray token = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!isDouble) {
            const qint64 i = token.toLongLong(&ok);
            // An integer too large for qint64 falls through and is read as a double, as
            // 9223372036854775808 is.
            if (ok)
                return QVariant(i);
        }
        const double d = token.toDouble(&ok);
        // Valid JSON beyond the range of a double, such as 1e400, is an unstorable value and no
        // syntax error.
        if (!ok || !std::isfinite(d))
            return QVariant();
        return QVariant(d);
    }

    std::optional<QString> readString() {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return std::nullopt;
        ++m_pos;
        // Plain bytes gather here and are decoded together, since decoding them singly would break
        // multi-byte characters.
        QByteArray utf8;
        QString out;
        auto flush = [&] {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        };
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                flush();
                return out;
            }
            if (uchar(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                utf8 += e;
                break;
            case 'b':
                utf8 += '\b';
                break;
            case 'f':
                utf8 += '\f';
                break;
            case 'n':
                utf8 += '\n';
                break;
            case 'r':
                utf8 += '\r';
                break;
            case 't':
                utf8 += '\t';
                break;
            case 'u': {
                if (m_pos + 4 > m_text.size())
                    return std::nullopt;
                bool ok = false;
                const ushort unit = m_text.mid(m_pos, 4).toUShort(&ok, 16);
                if (!ok)
                    return std::nullopt;
                m_pos += 4;
                flush();
                out += QChar(unit);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    QByteArray m_text;
    qsizetype m_pos = 0;
    QMap<QString, QByteArray> m_unreadable;
};

} // namespace

std::optional<QVariant> DefaultsJsonCodec::storable(const QVariant& value) {
    return storableValue(value);
}

QByteArray DefaultsJsonCodec::encodeValue(const QVariant& value) {
    return JsonWriter().writeOne(value);
}

QByteArray DefaultsJsonCodec::encodeFile(const QVariantMap& values) {
    return JsonWriter().write(values);
}

std::optional<QVariantMap> DefaultsJsonCodec::decodeFile(const QByteArray& text,
                                                          QMap<QString, QByteArray>* unreadable) {
    JsonReader reader(text);
    auto values = reader.readTop();
    // `unreadable` may be null. It is replaced on success, even by an empty map, and left
    // untouched when the text is rejected.
    if (values && unreadable)
        *unreadable = reader.unreadable();
    return values;
}
