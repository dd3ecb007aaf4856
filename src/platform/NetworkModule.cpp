// The network module: built into libbrimvale_network alone, never into the core library.
#include "platform/NetworkModule.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Forwards one reply's signals to a listener. The reply is the context of each connection, so the
// lambdas end with it; `listener` is held as a bare pointer and must stay valid until this object
// is deleted.
class ReplyGet final : public NetworkModule::Get {
public:
    ReplyGet(QNetworkReply* reply, NetworkModule::Listener* listener)
        : m_reply(reply) {
        // Under the user-verified policy set in get(), a redirect is followed once redirectAllowed
        // is emitted; a false answer emits nothing.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, listener](const QUrl& target) {
            if (listener->redirectAllowed(target))
                Q_EMIT reply->redirectAllowed();
        });
        // -1 keeps an undeclared length apart from a declared length of 0.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, listener] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            listener->headersReceived(length.isValid() ? length.toLongLong() : -1);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply, listener] { listener->bodyReceived(reply->readAll()); });
        // readyRead has already drained earlier chunks, so readAll() here yields just the
        // remainder. A 404 reports both status 404 and a non-empty error text.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, listener] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            listener->finished(reply->readAll(), status.isValid() ? status.toInt() : 0,
                               reply->error() == QNetworkReply::NoError ? QString() : reply->errorString());
        });
    }

    ~ReplyGet() override {
        if (!m_reply)
            return;
        // Disconnect first: abort() emits finished at once.
        m_reply->disconnect();
        m_reply->abort();
        // Deferred because this destructor may run inside one of the reply's own signals.
        m_reply->deleteLater();
    }

private:
    // The manager is the reply's parent: deleting the session first clears this pointer, and the
    // destructor then has nothing to do.
    QPointer<QNetworkReply> m_reply;
};

class ManagerSession final : public NetworkModule::Session {
public:
    NetworkModule::Get* get(const QUrl& url, const QString& userAgent, int maximumRedirects,
                            NetworkModule::Listener* listener) override {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maximumRedirects);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // An empty agent leaves Qt's default header in place.
        if (!userAgent.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
        return new ReplyGet(m_manager.get(request), listener);
    }

private:
    QNetworkAccessManager m_manager;
};

NetworkModule::Session* newSession() {
    return new ManagerSession;
}

bool isLoopbackAddress(const QString& host) {
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// C linkage keeps the symbol equal to NetworkModule::entry; the static table outlives the call.
extern "C" Q_DECL_EXPORT void* brimvaleNetworkModule() {
    static NetworkModule::Table table{&newSession, &isLoopbackAddress};
    return &table;
}
