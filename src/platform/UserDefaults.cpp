/*
 * Keeps settings in a map in memory, loaded once from a file and written back as a whole. Typed
 * readers look up a value and convert it according to its stored kind. Changes mark the store
 * dirty and trigger a zero-delay writer, which passes a snapshot to the shared StoredFileWriter;
 * synchronize() does the same at once and waits. If loading fails, the old file is moved aside
 * first, and if that fails too, m_mayWrite blocks writing for the life of the object.
 */
#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/DefaultsJsonCodec.h"
#include "platform/FileOps.h"
#include "platform/StoredFile.h"
#include "platform/StoredFileWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// The leading decimal number of a string, as the macOS string readers take it: blanks, a sign, digits;
// whatever follows is ignored.
QString leadingNumber(const QString& s, bool allowFraction) {
    // For " -12.5e3x" the result is "-12.5e3" with fractions allowed and "-12" without. Leading
    // blanks are left out of the result, the sign is kept, and no digits at all gives an empty
    // string.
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
            // Digits on either side of the point are enough: ".5" and "5." are numbers, a lone "."
            // is not.
            any = any || i > f;
        }
        if (any && i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            const qsizetype e = j;
            while (j < s.size() && s[j] >= u'0' && s[j] <= u'9')
                ++j;
            // The exponent is taken only when a digit follows it, so "2e" yields "2" and "2e+5" is
            // taken whole.
            if (j > e)
                i = j;
        }
    }
    if (!any)
        return {};
    return s.mid(start, i - start);
}

// The values are encoded on the writer's thread, from a copy that shares their data.
void handOver(const QString& path, const QVariantMap& values) {
    // The map is captured by value; later changes to m_values detach from the shared data and
    // cannot alter what is being encoded.
    StoredFileWriter::shared().write(path, [values] { return DefaultsJsonCodec::encodeFile(values); });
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
    , m_writer(0, this, [this] {
        // There may be nothing left to do, or writing may be barred. In the second case m_dirty
        // stays set, so hasPendingWrite() keeps telling the truth.
        if (!m_dirty || !m_mayWrite)
            return;
        m_dirty = false;
        handOver(m_filePath, m_values);
    }) {
    load();
    // A store made without an application object has no quit signal to follow and relies on its
    // destructor or an explicit synchronize().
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
    // A missing file is the normal first start: the map stays empty and writing stays allowed.
    if (contents.state == StoredFile::State::Missing)
        return;
    if (contents.state == StoredFile::State::Read) {
        if (auto values = DefaultsJsonCodec::decodeFile(contents.bytes, &m_unreadable)) {
            m_values = *values;
            return;
        }
    }
    // Reached when the file could not be read as well as when its content could not be decoded. It
    // must be moved away before any write, because the next write would replace its content.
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
    // The stamp has a resolution of one second, so a second file in that second gets "-2", the
    // next "-3". A failed move returns an empty string, which load() takes as the sign to stop
    // writing.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return FileOps::moveNoReplace(m_filePath, target).ok() ? target : QString();
}

QByteArray UserDefaults::storedForm(const QString& key) const {
    const auto it = m_values.constFind(key);
    // A readable value is encoded afresh; the text kept from the file is used only when the key
    // has no such value.
    return it == m_values.constEnd() ? m_unreadable.value(key) : DefaultsJsonCodec::encodeValue(*it);
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant v = m_values.value(key);
    // A missing key gives an invalid variant, which falls to the default branch here and in the
    // other readers.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // The shortest form that reads back as the same double, so 0.1 gives "0.1" without
        // rounding digits.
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
        // For " -007" the scan stops at 7 and gives true; "0x1" stops at x and gives false. Text
        // made up only of skipped characters, such as "000", is false.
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
        // As a double this limit is 2 to the 63rd, one more than the largest qint64, hence >= and
        // not >. Clamping comes before the cast because converting a double out of range is
        // undefined.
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
        // The text holds only a sign and digits, so a failed conversion means overflow. The sign
        // picks the limit: "99999999999999999999" gives the maximum.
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
        // Fractions are allowed here, so "3.5 px" is 3.5, where integer() gives 3.
        const QString text = leadingNumber(v.toString(), true);
        return text.isEmpty() ? 0.0 : text.toDouble();
    }
    default:
        return 0.0;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant v = m_values.value(key);
    // The kind is tested first because toByteArray() would also convert a string or a number.
    // array() and dictionary() test theirs in the same way.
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
    // The caller gets a copy; changing it does not touch the store until it is passed to
    // setValue().
    return v.toMap();
}

bool UserDefaults::setValue(const QString& key, const QVariant& value) {
    auto n = DefaultsJsonCodec::storable(value);
    if (!n)
        return false;
    // What is stored is the form storable() returned, not the argument. The text kept for an
    // unreadable value is dropped next, since the key now has a new value.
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
    // Later changes in the same turn need no trigger of their own: the pending callback reads
    // m_values when it runs and so includes them.
    if (!m_writer.isPending())
        m_writer.trigger();
}

bool UserDefaults::synchronize() {
    // The waiting callback is cancelled because its work is done here; m_dirty still tells whether
    // there is any.
    m_writer.cancel();
    if (m_dirty) {
        if (!m_mayWrite)
            return false;
        m_dirty = false;
        handOver(m_filePath, m_values);
    }
    StoredFileWriter& writer = StoredFileWriter::shared();
    // Flushed even when nothing is dirty, since the callback may have handed over an earlier
    // change that is not yet on disk. The result is asked for this store's path, as the writer is
    // shared.
    writer.flush();
    return writer.lastResult(m_filePath).ok();
}
