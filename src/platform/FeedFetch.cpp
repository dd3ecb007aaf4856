/*
 * Runs one GET at a time through a session from the network module and turns its callbacks into
 * one signal. start() creates the Get and a timeout call; the Listener methods then gather the
 * body and check redirects and size on the way. Both outcomes go through end(), which drops the
 * Get, the timeout and the body before the signal is emitted, so a slot may start the next fetch.
 */
#include "platform/FeedFetch.h"

#include "platform/LoadableModule.h"

#include <QTimer>

namespace {
constexpr int maximumRedirects = 5;

const NetworkModule::Table* network() {
    return static_cast<const NetworkModule::Table*>(
        LoadableModule::table(NetworkModule::name, NetworkModule::entry));
}
} // namespace

FeedFetch::FeedFetch(QObject* parent)
    : QObject(parent) {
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
    const NetworkModule::Table* module = network();
    return module && module->isLoopbackAddress(url.host());
}

void FeedFetch::start(const QUrl& url) {
    end();
    const quint64 thisStart = ++m_starts;
    const NetworkModule::Table* module = network();
    if (!module) {
        m_unavailableReport = thisStart;
        // Queued, because start() must not report by itself. After two starts in a row the first
        // timer finds 2 instead of 1 and returns, so only the second reports; after abort() it
        // finds 0.
        QTimer::singleShot(0, this, [this, thisStart] {
            if (m_unavailableReport != thisStart)
                return;
            fail(Failure::transport, 0,
                 QStringLiteral("The network module could not be loaded (%1).")
                     .arg(LoadableModule::loadError(NetworkModule::name)));
        });
        return;
    }
    if (!m_session)
        m_session.reset(module->newSession());
    m_get.reset(m_session->get(url, m_userAgent, maximumRedirects, this));

    m_scheduler = &Scheduler::shared();
    m_timeoutCall = m_scheduler->after(m_timeoutMs, this, [this] {
        // Cleared first, so that end() does not cancel the call that is running.
        m_timeoutCall = 0;
        if (m_get)
            fail(Failure::timedOut);
    });
}

void FeedFetch::abort() {
    end();
}

bool FeedFetch::redirectAllowed(const QUrl& target) {
    if (isAllowedURL(target))
        return true;
    fail(Failure::redirectRefused);
    return false;
}

void FeedFetch::headersReceived(qint64 contentLength) {
    if (contentLength > m_maximumSize)
        fail(Failure::tooLarge);
}

void FeedFetch::bodyReceived(const QByteArray& chunk) {
    m_body += chunk;
    if (m_body.size() > m_maximumSize)
        fail(Failure::tooLarge);
}

void FeedFetch::finished(const QByteArray& rest, int httpStatus, const QString& errorText) {
    m_body += rest;
    // Status 0 skips this check and leaves the decision to `errorText`. The status comes first, so
    // a 404 that also brings an error text is reported as httpStatus.
    if (httpStatus != 0 && (httpStatus < 200 || httpStatus > 299)) {
        fail(Failure::httpStatus, httpStatus);
        return;
    }
    if (!errorText.isEmpty()) {
        fail(Failure::transport, 0, errorText);
        return;
    }
    if (m_body.size() > m_maximumSize) {
        fail(Failure::tooLarge);
        return;
    }
    // Kept before end() clears m_body.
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
    m_unavailableReport = 0;
    m_get.reset();
    m_body.clear();
}
