// Notifications reach a notification server on the test's private session bus; without one,
// nothing happens and nothing complains.
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTest>

namespace {
// Notify fills this by brace initialization in member order, so the two must change together.
struct Received {
    QString appName;
    uint replacesId;
    QString summary;
    QString body;
    int expireTimeout;
};

// A notification server, as the desktop runs one, on its own bus connection.
class FakeNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Received> received;
    // When false, Notify still records the call but leaves the caller without any reply.
    bool answer = true;

    FakeNotificationServer()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"))) {
        // The object goes up before the name, so whoever sees the name taken also finds something
        // to call. ExportScriptableSlots exports only slots marked Q_SCRIPTABLE, which is why
        // Notify carries that mark.
        QVERIFY(
            m_bus.registerObject(DesktopNotifier::objectPath, this, QDBusConnection::ExportScriptableSlots));
        QVERIFY(m_bus.registerService(DesktopNotifier::serviceName));
    }
    // The name must be free again for the next test's server, and for the last test, which
    // requires that nobody owns it. Disconnecting drops only the named entry; the connection
    // itself lasts until m_bus, which still refers to it, is destroyed.
    ~FakeNotificationServer() override {
        m_bus.unregisterService(DesktopNotifier::serviceName);
        m_bus.unregisterObject(DesktopNotifier::objectPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
    }

public Q_SLOTS:
    // The parameter types form the D-Bus signature susssasa{sv}i. Changing one, even of an unnamed
    // parameter, would stop matching calls from arriving here.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/,
                             const QString& summary, const QString& body, const QStringList& /*actions*/,
                             const QVariantMap& /*hints*/, int expireTimeout) {
        received.append({appName, replacesId, summary, body, expireTimeout});
        if (!answer)
            setDelayedReply(true); // and never reply
        // The call is already in the list, so ids start at 1 and 0 is never handed out.
        return uint(received.size());
    }

private:
    QDBusConnection m_bus;
};
} // namespace

class TestDesktopNotifier final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notificationReachesTheServer() {
        FakeNotificationServer server;
        DesktopNotifier notifier;
        notifier.notify(QStringLiteral("Conversion Complete"), QStringLiteral("3 files converted"));
        // The server lives in this thread, so its slot needs a running event loop; QTRY_COMPARE
        // runs it while waiting.
        QTRY_COMPARE(server.received.size(), 1);
        const Received& r = server.received.first();
        QCOMPARE(r.appName, QStringLiteral("Brimvale"));
        QCOMPARE(r.replacesId, 0u);
        QCOMPARE(r.summary, QStringLiteral("Conversion Complete"));
        QCOMPARE(r.body, QStringLiteral("3 files converted"));
        QCOMPARE(r.expireTimeout, -1);
    }

    void aServerThatNeverAnswersHoldsNothingUp() {
        FakeNotificationServer server;
        server.answer = false;
        DesktopNotifier notifier;
        notifier.notify(QStringLiteral("One"), {});
        notifier.notify(QStringLiteral("Two"), {});
        // Both calls must arrive although the first is never answered.
        QTRY_COMPARE(server.received.size(), 2);
        QCOMPARE(server.received.at(1).summary, QStringLiteral("Two"));
    }

    void withoutAServerNothingHappens() {
        QVERIFY(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(DesktopNotifier::serviceName));
        // Set before notify(), so that a warning from the call itself counts as well as one from
        // its late answer.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        DesktopNotifier notifier;
        notifier.notify(QStringLiteral("Conversion Complete"), QStringLiteral("nobody listens"));
        // Let the bus's error answer arrive and be dropped.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        // Not a blocking call: QtDBus's can miss its reply and wait without end.
        QDBusPendingCallWatcher pong(QDBusConnection::sessionBus().asyncCall(ping));
        QTRY_VERIFY(pong.isFinished());
        QVERIFY(!pong.isError());
        // Keeps the event loop running a little longer, so a warning raised by a late error still
        // falls inside this test.
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
