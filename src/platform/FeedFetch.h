#pragma once

#include "platform/NetworkModule.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// One GET of an update feed under the rules every reader of the feed keeps: https only (http to a
// loopback address for tests), redirects only to such addresses, a time limit and a size cap. Ends in
// exactly one of succeeded or failed, never from inside start(). The network itself is in the network
// module, loaded at the first start(); without it a fetch fails as a transport failure that says so.
class FeedFetch final : public QObject, private NetworkModule::Listener {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30'000;
    static constexpr qint64 defaultMaximumSize = 4 * 1024 * 1024;

    enum class Failure { httpStatus, transport, timedOut, tooLarge, redirectRefused };

    explicit FeedFetch(QObject* parent = nullptr);
    ~FeedFetch() override;

    // https, or http to a loopback address (127.0.0.0/8, ::1) only.
    static bool isAllowedURL(const QUrl& url);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setMaximumSize(qint64 bytes) { m_maximumSize = bytes; }
    void setUserAgent(const QString& agent) { m_userAgent = agent; }

    bool isRunning() const { return m_get != nullptr || m_unavailableReport != 0; }
    // `url` must be allowed; the caller checks it first to word its own refusal.
    void start(const QUrl& url);
    // Ends a running fetch without a report.
    void abort();

Q_SIGNALS:
    void succeeded(const QByteArray& body);
    // `status` is the HTTP status for httpStatus; `message` the network's own text for transport.
    void failed(FeedFetch::Failure failure, int status, const QString& message);

private:
    bool redirectAllowed(const QUrl& target) override;
    void headersReceived(qint64 contentLength) override;
    void bodyReceived(const QByteArray& chunk) override;
    void finished(const QByteArray& rest, int httpStatus, const QString& errorText) override;
    void fail(Failure failure, int status = 0, const QString& message = {});
    void end();

    std::unique_ptr<NetworkModule::Session> m_session;
    std::unique_ptr<NetworkModule::Get> m_get;
    // Which start() a queued "no network module" report belongs to; 0 when none is queued.
    quint64 m_unavailableReport = 0;
    quint64 m_starts = 0;
    QByteArray m_body;
    QString m_userAgent;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maximumSize = defaultMaximumSize;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_timeoutCall = 0;
};
