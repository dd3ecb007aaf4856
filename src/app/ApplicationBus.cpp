#include "app/ApplicationBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

using namespace BrimvaleBus;

namespace {
constexpr int handOverTimeoutMs = 5000;

bool hasControlCharacter(const QString& path) {
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}
} // namespace

ApplicationBus::ApplicationBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
}

ApplicationBus::~ApplicationBus() {
    if (m_ownsName && m_connection.isConnected())
        m_connection.unregisterService(serviceName);
    if (m_registered && m_connection.isConnected())
        m_connection.unregisterObject(objectPath);
}

ApplicationBus::Claim ApplicationBus::claimOrHandOver() {
    if (!m_connection.isConnected() || !m_connection.interface())
        return Claim::NoBus;
    if (m_ownsName)
        return Claim::Owned;
    if (!m_registered)
        m_registered = m_connection.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);

    // Twice: the owner may quit between our request for the name and our call to it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            m_connection.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                      QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_ownsName = true;
            return Claim::Owned;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Reopen"));
        call.setAutoStartService(false);
        // Waited for in a local event loop, since the owner may be this very process (on another
        // connection); our own timer ends the wait, because QtDBus's blocking call can miss its reply and
        // then waits without end.
        QDBusPendingCallWatcher watcher(m_connection.asyncCall(call, handOverTimeoutMs));
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(handOverTimeoutMs, &loop, &QEventLoop::quit);
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (watcher.isFinished() && !watcher.isError())
            return Claim::HandedOver;
    }
    return Claim::Failed;
}

QStringList ApplicationBus::acceptablePaths(const QStringList& paths) {
    QStringList accepted;
    const qsizetype count = std::min<qsizetype>(paths.size(), maximumPathsPerCall);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = paths.at(i);
        if (!path.startsWith(QLatin1Char('/')) || hasControlCharacter(path))
            continue;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        accepted.append(QDir::cleanPath(path));
    }
    return accepted;
}

int ApplicationBus::accept(const QStringList& paths) {
    const QStringList accepted = acceptablePaths(paths);
    if (!accepted.isEmpty())
        Q_EMIT filesReceived(accepted);
    return int(accepted.size());
}

void ApplicationBus::Reopen() {
    if (!calledFromDBus()) {
        Q_EMIT reopenRequested();
        return;
    }
    answerIfSameUser([this] {
        Q_EMIT reopenRequested();
        return QVariant();
    });
}

int ApplicationBus::SendToShelf(const QStringList& paths) {
    if (!calledFromDBus())
        return accept(paths);
    answerIfSameUser([this, paths] { return QVariant(accept(paths)); });
    return 0; // the delayed reply carries the count
}

void ApplicationBus::answerIfSameUser(std::function<QVariant()> accept) {
    // The bus daemon knows who called; ask it without blocking, and answer later.
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    const QDBusPendingCall pending =
        bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), request.service());
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [request, bus, accept = std::move(accept)](QDBusPendingCallWatcher* w) mutable {
                w->deleteLater();
                const QDBusPendingReply<uint> uid = *w;
                if (uid.isError() || uid.value() != uint(::getuid())) {
                    bus.send(request.createErrorReply(QDBusError::AccessDenied,
                                                      QStringLiteral("Brimvale answers only its own user.")));
                    return;
                }
                const QVariant result = accept();
                bus.send(result.isValid() ? request.createReply(result) : request.createReply());
            });
}
