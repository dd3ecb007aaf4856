#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// One GET of an update feed under the rules every reader of the feed keeps: https only (http to a
// loopback address for tests), redirects only to such addresses, a time limit and a size cap. Ends in
// exactly one of succeeded or failed, never from inside start().
class FeedFetch final : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30'000;
    static constexpr qint64 defaultMaximumSize = 4 * 1024 * 1024;

    enum class Failure { httpStatus, transport, timedOut, tooLarge, redirectRefused };

    FeedFetch(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~FeedFetch() override;

    // https, or http to a loopback address (127.0.0.0/8, ::1) only.
    static bool isAllowedURL(const QUrl& url);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setMaximumSize(qint64 bytes) { m_maximumSize = bytes; }
    void setUserAgent(const QString& agent) { m_userAgent = agent; }

    bool isRunning() const { return m_reply != nullptr; }
    // `url` must be allowed; the caller checks it first to word its own refusal.
    void start(const QUrl& url);
    // Ends a running fetch without a report.
    void abort();

Q_SIGNALS:
    void succeeded(const QByteArray& body);
    // `status` is the HTTP status for httpStatus; `message` the network's own text for transport.
    void failed(FeedFetch::Failure failure, int status, const QString& message);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(Failure failure, int status = 0, const QString& message = {});
    void end();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QString m_userAgent;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maximumSize = defaultMaximumSize;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_timeoutCall = 0;
};
