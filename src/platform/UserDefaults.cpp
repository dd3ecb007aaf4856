#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/StoredFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

const QString kDataKey = QStringLiteral("$data");

// Turns a value handed in by a caller into one of the stored kinds, recursively.
std::optional<QVariant> normalized(const QVariant& value) {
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
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return QVariant(double(u));
        return QVariant(qint64(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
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
            auto n = normalized(item);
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
            auto n = normalized(it.value());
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

// Qt's JSON parser reads 3.0 as an integer, so the file has its own small codec: a number with a fraction
// or an exponent is a double, any other number an integer.
class JsonWriter {
public:
    QByteArray writeOne(const QVariant& value) {
        m_out.clear();
        writeValue(value);
        return m_out;
    }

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
            QByteArray text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
            if (!text.contains('.') && !text.contains('e'))
                text += ".0";
            m_out += text;
            break;
        }
        case QMetaType::QString:
            writeString(v.toString());
            break;
        case QMetaType::QByteArray:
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

// Reads the file leniently where that loses nothing else: a value the store cannot hold (null, a number
// beyond a double, a lone surrogate, malformed data) makes only its top-level key absent, a byte-order
// mark is skipped and text after the object is ignored. Only text that holds no complete object fails.
class JsonReader {
public:
    explicit JsonReader(const QByteArray& text)
        : m_text(text) {}

    std::optional<QVariantMap> readTop() {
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
        int open = 0;
        bool inString = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (inString) {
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
            const qsizetype from = m_pos;
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            add(*key, *value, from);
            if (consume(','))
                continue;
            if (consume('}'))
                return finishObject(map, representable, depth);
            return std::nullopt;
        }
    }

    static QVariant finishObject(const QVariantMap& map, bool representable, int depth) {
        if (depth == 0)
            return QVariant(map);
        if (!representable)
            return QVariant();
        if (map.size() == 1 && map.contains(kDataKey)) {
            const QVariant encoded = map.value(kDataKey);
            if (encoded.metaType().id() != QMetaType::QString)
                return QVariant();
            const QByteArray base64 = encoded.toString().toLatin1();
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
            if (ok)
                return QVariant(i);
        }
        const double d = token.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QVariant();
        return QVariant(d);
    }

    std::optional<QString> readString() {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return std::nullopt;
        ++m_pos;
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

// The leading decimal number of a string, as the macOS string readers take it: blanks, a sign, digits;
// whatever follows is ignored.
QString leadingNumber(const QString& s, bool allowFraction) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i;
    bool any = i > digitsStart;
    if (allowFraction) {
        if (i < s.size() && s[i] == u'.') {
            ++i;
            const qsizetype f = i;
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
                ++i;
            any = any || i > f;
        }
        if (any && i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            const qsizetype e = j;
            while (j < s.size() && s[j] >= u'0' && s[j] <= u'9')
                ++j;
            if (j > e)
                i = j;
        }
    }
    if (!any)
        return {};
    return s.mid(start, i - start);
}

} // namespace

UserDefaults& UserDefaults::standard() {
    // Never destroyed: it outlives the scheduler, so pending writes are flushed with the application.
    static UserDefaults* defaults = [] {
        auto* d = new UserDefaults(AppPaths::defaultsFile());
        qAddPostRoutine([] { standard().synchronize(); });
        return d;
    }();
    return *defaults;
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_writer(0, this, [this] { synchronize(); }) {
    load();
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { synchronize(); });
}

UserDefaults::~UserDefaults() {
    synchronize();
}

void UserDefaults::load() {
    const QString folder = QFileInfo(m_filePath).path();
    StoredFile::removeStaleWriteLeftovers(folder);
    const StoredFile::Contents contents = StoredFile::read(m_filePath);
    if (contents.state == StoredFile::State::Missing)
        return;
    if (contents.state == StoredFile::State::Read) {
        JsonReader reader(contents.bytes);
        if (auto values = reader.readTop()) {
            m_values = *values;
            m_unreadable = reader.unreadable();
            return;
        }
    }
    m_keptAside = keepAside();
    if (m_keptAside.isEmpty()) {
        m_mayWrite = false;
        qWarning("Brimvale: the settings file %s cannot be read and cannot be moved aside; settings will not "
                 "be saved in this session",
                 qPrintable(m_filePath));
    } else {
        qWarning("Brimvale: the settings file %s cannot be read; it was kept as %s and the settings start "
                 "from their defaults",
                 qPrintable(m_filePath), qPrintable(m_keptAside));
    }
}

QString UserDefaults::keepAside() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return FileOps::moveNoReplace(m_filePath, target).ok() ? target : QString();
}

QByteArray UserDefaults::storedForm(const QString& key) const {
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? m_unreadable.value(key) : JsonWriter().writeOne(*it);
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant v = m_values.value(key);
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

bool UserDefaults::boolean(const QString& key) const {
    const QVariant v = m_values.value(key);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    case QMetaType::QString: {
        // Blanks, an optional sign and leading zeros are skipped; then Y, y, T, t or a digit 1-9 means true.
        const QString s = v.toString();
        qsizetype i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        while (i < s.size() && s[i] == u'0')
            ++i;
        if (i >= s.size())
            return false;
        const QChar c = s[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integer(const QString& key) const {
    const QVariant v = m_values.value(key);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = std::trunc(v.toDouble());
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    case QMetaType::QString: {
        const QString text = leadingNumber(v.toString(), false);
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
        return text.startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                     : std::numeric_limits<qint64>::max();
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const {
    const QVariant v = m_values.value(key);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return double(v.toLongLong());
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        const QString text = leadingNumber(v.toString(), true);
        return text.isEmpty() ? 0.0 : text.toDouble();
    }
    default:
        return 0.0;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant v = m_values.value(key);
    if (v.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const {
    const QVariant v = m_values.value(key);
    if (v.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toList();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const {
    const QVariant v = m_values.value(key);
    if (v.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

bool UserDefaults::setValue(const QString& key, const QVariant& value) {
    auto n = normalized(value);
    if (!n)
        return false;
    m_values.insert(key, *n);
    m_unreadable.remove(key);
    scheduleWrite();
    return true;
}

void UserDefaults::remove(const QString& key) {
    m_unreadable.remove(key);
    if (m_values.remove(key) == 0)
        return;
    scheduleWrite();
}

void UserDefaults::scheduleWrite() {
    m_dirty = true;
    if (!m_writer.isPending())
        m_writer.trigger();
}

bool UserDefaults::synchronize() {
    m_writer.cancel();
    if (!m_dirty)
        return true;
    if (!m_mayWrite)
        return false;
    const FileOps::Result result = FileOps::writeAtomically(m_filePath, JsonWriter().write(m_values));
    if (!result.ok()) {
        qWarning("Brimvale: cannot write the settings file %s: %s", qPrintable(m_filePath),
                 qPrintable(result.message));
        return false;
    }
    m_dirty = false;
    return true;
}
