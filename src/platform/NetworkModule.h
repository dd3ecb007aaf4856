#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The narrow face of the network module (libbrimvale_network, NetworkModule.cpp): QtNetwork, and the
// proxy and Kerberos libraries it brings, are loaded only when the update feed is first read.
namespace NetworkModule {

// What one GET reports, on the thread that started it, never from inside get().
class Listener {
public:
    // The server redirects to `target`: the listener answers whether to follow.
    virtual bool redirectAllowed(const QUrl& target) = 0;
    // The response's head arrived; -1 when it declares no length.
    virtual void headersReceived(qint64 contentLength) = 0;
    virtual void bodyReceived(const QByteArray& chunk) = 0;
    // The last of the body; `httpStatus` is 0 without an HTTP answer; `errorText` is empty when the
    // transfer succeeded.
    virtual void finished(const QByteArray& rest, int httpStatus, const QString& errorText) = 0;

protected:
    ~Listener() = default;
};

// A GET under way; deleting it ends it without a further report (also from inside a report).
class Get {
public:
    virtual ~Get() = default;
};

// A connection pool and its GETs: redirects at most `maximumRedirects`, each asked of the listener, no
// cache. Deleting the session ends its GETs.
class Session {
public:
    virtual ~Session() = default;
    virtual Get* get(const QUrl& url, const QString& userAgent, int maximumRedirects, Listener* listener) = 0;
};

struct Table {
    Session* (*newSession)();
    // Whether `host` is a literal loopback address (127.0.0.0/8, ::1).
    bool (*isLoopbackAddress)(const QString& host);
};

inline constexpr const char* name = "network";
inline constexpr const char* entry = "brimvaleNetworkModule";

} // namespace NetworkModule
