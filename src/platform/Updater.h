#pragma once

#include "platform/AppInfo.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class FeedFetch;

// One release announced by the update feed.
struct AppcastItem {
    QString version;      // the build version, compared with the running build's
    QString shortVersion; // shown to the user; may be empty
    QUrl downloadURL;     // the enclosure's address
    QString releaseNotes; // the item's description as written in the feed

    // What the user is shown as the release's version.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// Parses an appcast: RSS items with the update framework's namespace. Returns the items that name a
// version and a download, in document order; nothing when the document is not well-formed, with the
// reason in `error`.
std::optional<QList<AppcastItem>> parseAppcast(const QByteArray& data, QString* error = nullptr);

// Compares build versions by their dotted numeric components; missing components count as zero, so
// "1.2" equals "1.2.0". Negative, zero or positive like a three-way comparison.
int compareVersions(const QString& a, const QString& b);

// Checks the update feed for a build newer than the running one. It only reads the feed: it never
// downloads, opens or runs a release. Each check ends in exactly one of updateFound, noUpdateFound or
// updateAborted, always after check() has returned.
class Updater final : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30'000;
    static constexpr qint64 defaultMaximumFeedSize = 4 * 1024 * 1024;
    static constexpr int automaticCheckIntervalMs = 24 * 60 * 60 * 1000;

    explicit Updater(const AppInfo& info = AppInfo::main(), QObject* parent = nullptr);
    ~Updater() override;

    // Asked at each check for the feed to read; none means the information file's feed.
    void setFeedAddressProvider(std::function<std::optional<QString>()> provider);
    // The address the next check reads: the provider's answer, else the information file's feed.
    std::optional<QString> feedAddress() const;

    bool automaticallyChecksForUpdates() const { return m_automatic; }
    // On: a check soon, then one a day. Off: no scheduled check.
    void setAutomaticallyChecksForUpdates(bool on);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setMaximumFeedSize(qint64 bytes) { m_maximumFeedSize = bytes; }

    bool isChecking() const;

    // A check the user asked for. While a check runs, its one report answers this call too.
    void checkForUpdates();

    // https, or http to a loopback address (127.0.0.0/8, ::1) only.
    static bool isAllowedFeedURL(const QUrl& url);

Q_SIGNALS:
    void automaticallyChecksForUpdatesChanged(bool on);
    void updateFound(const AppcastItem& item, bool userInitiated);
    void noUpdateFound(bool userInitiated);
    void updateAborted(const QString& message, bool userInitiated);

private:
    void startCheck(bool userInitiated);
    void scheduleAutomaticCheck(int delayMs);
    void finishWithError(const QString& message);
    void finishWithFeed(const QByteArray& data);
    void endCheck();

    QString m_currentText;
    std::optional<QString> m_infoFeed;
    std::function<std::optional<QString>()> m_feedProvider;
    FeedFetch* m_fetch = nullptr;
    bool m_userInitiated = false;
    bool m_pendingReport = false;
    bool m_automatic = false;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maximumFeedSize = defaultMaximumFeedSize;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_automaticCall = 0;
};

Q_DECLARE_METATYPE(AppcastItem)
