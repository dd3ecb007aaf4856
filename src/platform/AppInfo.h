#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The program's information file: version, build number and update feeds. The build writes it into
// the resource ":/Info.json"; tests may read another file instead.
class AppInfo final {
public:
    static inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString versionKey = QStringLiteral("CFBundleVersion");
    // The stable channel's feed.
    static inline const QString feedURLKey = QStringLiteral("SUFeedURL");
    // The nightly channel's feed, a setting of the build whose path ends in "/appcast-dev.xml".
    static inline const QString nightlyFeedURLKey = QStringLiteral("BrimvaleNightlyFeedURL");

    explicit AppInfo(const QString& path = QStringLiteral(":/Info.json"));

    // The information file built into this program.
    static const AppInfo& main();

    // False when the file could not be read or holds no JSON object; every value is then missing.
    bool isValid() const { return m_valid; }
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    // The value under `key` only when it is a string.
    std::optional<QString> string(const QString& key) const;

    // Empty when missing or not a string.
    QString shortVersion() const { return string(shortVersionKey).value_or(QString()); }
    QString version() const { return string(versionKey).value_or(QString()); }
    std::optional<QString> feedURL() const { return string(feedURLKey); }
    std::optional<QString> nightlyFeedURL() const { return string(nightlyFeedURLKey); }

private:
    QJsonObject m_values;
    bool m_valid = false;
};
