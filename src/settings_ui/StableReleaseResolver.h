#pragma once

#include "platform/AppInfo.h"
#include "platform/FeedFetch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The newest stable release as the update feed names it.
struct StableReleaseInfo {
    QString displayVersion; // trimmed, never empty
    QUrl downloadURL;
};

// Reads an appcast without namespace processing and keeps the first item that, by its end tag, has a
// non-empty short version (prefixed "sparkle:" or unprefixed) and a usable enclosure "url".
class StableAppcastParserDelegate final {
public:
    static inline const QString shortVersionName = QStringLiteral("shortVersionString");
    static inline const QString prefixedShortVersionName = QStringLiteral("sparkle:shortVersionString");

    // False when the document is not well-formed; `error` then says why.
    bool parse(const QByteArray& data, QString* error);

    // A release whose download this refuses is passed over like one without a download.
    std::function<bool(const StableReleaseInfo&)> acceptsRelease;
    std::optional<StableReleaseInfo> firstStableRelease;

private:
    void elementStarted(const QString& name, const QUrl& enclosureURL, bool hasEnclosureURL);
    void foundCharacters(const QString& text);
    void elementEnded(const QString& name);

    bool isParsingFirstItem = false;
    QString currentElementText;
    std::optional<QString> currentVersion;
    std::optional<QUrl> currentDownloadURL;
};

// Finds the newest stable release in the stable feed of the information file, read under the same
// rules as the updater's checks. Each resolution ends in exactly one of resolved or failed, never from
// inside resolveLatestStableRelease(). Main thread only.
class StableReleaseResolver final : public QObject {
    Q_OBJECT
public:
    enum class ErrorKind {
        badResponse,
        missingFeedURL,
        invalidFeedURL,
        malformedAppcast,
        missingStableDownload,
        // Releases were found, but none with a download address that may be opened.
        insecureStableDownload,
        couldNotOpenDownload,
        // Failures that are not the resolver's own: the network's or the XML reader's, with their text.
        other,
    };
    struct Error {
        Error() = default;
        Error(ErrorKind kind_, int statusCode_ = 0, QString message_ = {})
            : kind(kind_)
            , statusCode(statusCode_)
            , message(std::move(message_)) {}

        ErrorKind kind = ErrorKind::other;
        int statusCode = 0;
        QString message;

        QString description() const;
    };

    explicit StableReleaseResolver(const AppInfo& info, QObject* parent = nullptr);

    void setTimeoutMs(int ms) { m_fetch->setTimeoutMs(ms); }
    void setMaximumFeedSize(qint64 bytes) { m_fetch->setMaximumSize(bytes); }

    bool isResolving() const { return m_fetch->isRunning() || m_pending; }
    void resolveLatestStableRelease();

    // The parse and selection step on received bytes.
    static std::optional<StableReleaseInfo> releaseFromFeed(const QByteArray& data, Error* error);

Q_SIGNALS:
    void resolved(const StableReleaseInfo& release);
    void failed(const StableReleaseResolver::Error& error);

private:
    void failLater(Error error);
    void finishWithFeed(const QByteArray& data);

    AppInfo m_info;
    FeedFetch* m_fetch;
    bool m_pending = false;
};
