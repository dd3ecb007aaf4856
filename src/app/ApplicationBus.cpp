/*
 * Claims the application's name on the session bus and serves the calls made to it. At start-up
 * claimOrHandOver() uses requestName() to publish the object and take the name, or else asks the
 * present owner to reopen. A call from the bus goes through answerIfSameUser(), which delays the
 * reply, looks up the caller's user and then runs the work or refuses it. The same slots called
 * from inside the process skip that check. m_registered and m_ownsName record what the destructor
 * has to undo.
 */
#include "app/ApplicationBus.h"

#include "platform/IncomingPath.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

using namespace BrimvaleBus;

namespace {
constexpr int handOverTimeoutMs = 5000;
} // namespace

ApplicationBus::ApplicationBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
}

ApplicationBus::~ApplicationBus() {
    // The name goes before the object, the reverse of requestName(), so the name is not left
    // pointing at a missing object.
    if (m_ownsName && m_connection.isConnected())
        m_connection.unregisterService(serviceName);
    if (m_registered && m_connection.isConnected())
        m_connection.unregisterObject(objectPath);
}

bool ApplicationBus::requestName() {
    if (m_ownsName)
        return true;
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    // Published before the name is asked for, so that whoever finds the name finds the object behind it.
    if (!m_registered)
        m_registered = m_connection.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    // Without queueing, a taken name is reported at once instead of being granted later unnoticed;
    // without replacement, a later process cannot take it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_connection.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    // On failure the object stays published, so another call asks for the name only.
    m_ownsName = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_ownsName;
}

ApplicationBus::Claim ApplicationBus::claimOrHandOver() {
    if (!m_connection.isConnected() || !m_connection.interface())
        return Claim::NoBus;

    // Twice: the owner may quit between our request for the name and our call to it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (requestName())
            return Claim::Owned;
        QDBusMessage call =
            QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Reopen"));
        // If the owner has just quit, the call must fail rather than have the bus start a new one;
        // the next attempt can then take the name.
        call.setAutoStartService(false);
        // Waited for in a local event loop, since the owner may be this very process (on another
        // connection); our own timer ends the wait, because QtDBus's blocking call can miss its reply and
        // then waits without end.
        QDBusPendingCallWatcher watcher(m_connection.asyncCall(call, handOverTimeoutMs));
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(handOverTimeoutMs, &loop, &QEventLoop::quit);
        // A reply that is already in needs no loop. User input is held back during the wait, while
        // bus and timer events still run.
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // An error reply counts like a timeout: the loop tries once more, then gives up with
        // Failed.
        if (watcher.isFinished() && !watcher.isError())
            return Claim::HandedOver;
    }
    return Claim::Failed;
}

QStringList ApplicationBus::acceptablePaths(const QStringList& paths) {
    QStringList accepted;
    // The cap counts entries looked at, not entries accepted: of 10,500 paths the last 500 are
    // dropped even if earlier ones were refused.
    const qsizetype count = std::min<qsizetype>(paths.size(), maximumPathsPerCall);
    for (qsizetype i = 0; i < count; ++i) {
        const IncomingPath::Checked checked = IncomingPath::check(paths.at(i));
        if (checked.refusal == IncomingPath::Refusal::None)
            accepted.append(checked.path);
    }
    return accepted;
}

int ApplicationBus::accept(const QStringList& paths) {
    const QStringList accepted = acceptablePaths(paths);
    if (accepted.isEmpty())
        return 0;
    // Listeners hear of the paths before the intake takes them; when no path is acceptable,
    // neither is reached.
    Q_EMIT filesReceived(accepted);
    return m_intake ? m_intake(accepted) : int(accepted.size());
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
    // The paths are captured by value because the work may run after this slot has returned.
    answerIfSameUser([this, paths] { return QVariant(accept(paths)); });
    return 0; // the delayed reply carries the count
}

// The message and connection are copied here because QDBusContext offers them only during the
// call, while the lookup may finish later.
void ApplicationBus::answerIfSameUser(std::function<QVariant()> accept) {
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    lookUpCallerUser(
        bus, request.service(), [request, bus, accept = std::move(accept)](std::optional<uint> uid) mutable {
            // A user that could not be determined is refused like a foreign one.
            if (!uid || *uid != uint(::getuid())) {
                bus.send(request.createErrorReply(QDBusError::AccessDenied,
                                                  QStringLiteral("Brimvale answers only its own user.")));
                return;
            }
            const QVariant result = accept();
            // An invalid QVariant, as Reopen() returns, becomes a reply without arguments.
            bus.send(result.isValid() ? request.createReply(result) : request.createReply());
        });
}

void ApplicationBus::lookUpCallerUser(const QDBusConnection& bus, const QString& caller,
                                      std::function<void(std::optional<uint>)> done) {
    if (m_callerUser) {
        m_callerUser(bus, caller, std::move(done));
        return;
    }
    // The bus daemon knows who called; ask it without blocking, and answer later.
    const QDBusPendingCall pending =
        bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), caller);
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    // With this object as context, a lookup still pending when it is destroyed never calls `done`.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> uid = *w;
                done(uid.isError() ? std::nullopt : std::optional<uint>(uid.value()));
            });
}
