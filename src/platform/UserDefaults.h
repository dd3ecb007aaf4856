#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The program's typed key-value store, kept as one JSON object in a file. Every value keeps its kind
// (Boolean, integer, double, string, data, array, dictionary), so readers can tell a stored "YES" from a
// stored true. Writes are kept in memory and handed to the stored-file writer on the next turn of the event
// loop; several writes in one turn make one file write. Main thread only.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    // Over AppPaths::defaultsFile(); lives for the whole process.
    static UserDefaults& standard();

    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return m_filePath; }
    // Where a corrupt file was put aside at load, else empty.
    QString keptAsidePath() const { return m_keptAside; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    // The stored value as it is: bool, qint64, double, QString, QByteArray, QVariantList or QVariantMap
    // (nested values likewise); invalid when the key is missing.
    QVariant object(const QString& key) const { return m_values.value(key); }
    // The value's JSON text as the file holds it; for a value the file held that could not be read (of no
    // storable kind, nested too deeply), its text until the key is set or removed; else empty.
    QByteArray storedForm(const QString& key) const;

    // A string, or a number's decimal text (a Boolean is the number 1 or 0); else no value.
    std::optional<QString> string(const QString& key) const;
    // A Boolean; a number (non-zero is true); a string by the leading-character rule ("YES", "true",
    // "1"… are true); anything else, a missing key included, is false.
    bool boolean(const QString& key) const;
    // A number (a double truncated toward zero); a string's leading decimal number ("12abc" is 12,
    // "abc" is 0); anything else is 0.
    qint64 integer(const QString& key) const;
    // Like integer(), for doubles.
    double doubleValue(const QString& key) const;
    // Only a data value; a string is not data.
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // False (and nothing stored) for a value of no storable kind, such as a non-finite double.
    bool setValue(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setValue(key, value); }
    void setInteger(const QString& key, qint64 value) { setValue(key, value); }
    void setString(const QString& key, const QString& value) { setValue(key, value); }
    void setData(const QString& key, const QByteArray& value) { setValue(key, value); }
    void remove(const QString& key);

    // Hands pending changes to the stored-file writer and waits until the file has landed. False when it
    // could not be written (the values stay in memory; the writer tries again at its next flush).
    bool synchronize();
    bool hasPendingWrite() const { return m_dirty; }

private:
    void load();
    void scheduleWrite();
    QString keepAside();

    QString m_filePath;
    QString m_keptAside;
    QVariantMap m_values;
    QMap<QString, QByteArray> m_unreadable;
    bool m_dirty = false;
    // False when a file we could not read could not be moved aside either: it is never overwritten.
    bool m_mayWrite = true;
    Debouncer m_writer;
};
