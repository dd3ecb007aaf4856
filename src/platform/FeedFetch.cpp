#include "platform/FeedFetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {
constexpr int maximumRedirects = 5;
}

FeedFetch::FeedFetch(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network) {
}

FeedFetch::~FeedFetch() {
    end();
}

bool FeedFetch::isAllowedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1StringView("https"))
        return true;
    if (url.scheme() != QLatin1StringView("http"))
        return false;
    // Loopback only by literal address: a name could be made to resolve anywhere.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void FeedFetch::start(const QUrl& url) {
    end();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (isAllowedURL(target))
            Q_EMIT m_reply->redirectAllowed();
        else
            fail(Failure::redirectRefused);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FeedFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FeedFetch::onFinished);

    m_scheduler = &Scheduler::shared();
    m_timeoutCall = m_scheduler->after(m_timeoutMs, this, [this] {
        m_timeoutCall = 0;
        if (m_reply)
            fail(Failure::timedOut);
    });
}

void FeedFetch::abort() {
    end();
}

void FeedFetch::onMetaData() {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maximumSize)
        fail(Failure::tooLarge);
}

void FeedFetch::onReadyRead() {
    m_body += m_reply->readAll();
    if (m_body.size() > m_maximumSize)
        fail(Failure::tooLarge);
}

void FeedFetch::onFinished() {
    m_body += m_reply->readAll();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        fail(Failure::httpStatus, status.toInt());
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(Failure::transport, 0, m_reply->errorString());
        return;
    }
    if (m_body.size() > m_maximumSize) {
        fail(Failure::tooLarge);
        return;
    }
    const QByteArray body = m_body;
    end();
    Q_EMIT succeeded(body);
}

void FeedFetch::fail(Failure failure, int status, const QString& message) {
    end();
    Q_EMIT failed(failure, status, message);
}

void FeedFetch::end() {
    // A test may have replaced the shared scheduler (and destroyed ours) meanwhile.
    if (m_timeoutCall && m_scheduler == &Scheduler::shared())
        m_scheduler->cancel(m_timeoutCall);
    m_timeoutCall = 0;
    if (m_reply) {
        // Disconnect first: abort() emits finished at once.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_body.clear();
}
