#pragma once

// A real gnome-keyring in the test's own D-Bus session, unlocked, that a test can hold still for a while
// to stand in for a secret service that answers slowly.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>

class PrivateKeyring final {
public:
    PrivateKeyring() = default;
    ~PrivateKeyring() { stop(); }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Reports a failure through QVERIFY, so check QTest::currentTestFailed() after it.
    void start() {
        // Without a writable HOME every call waits for a time-out.
        QVERIFY(QFileInfo(QDir::homePath()).isWritable());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY2(bus, "no private session bus");
        QVERIFY2(!bus->isServiceRegistered(serviceName()),
                 "a secret service already runs in this private session");

        m_daemon.setProgram(QStringLiteral("gnome-keyring-daemon"));
        // With a display an unlock prompt would open there and wait for a user.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start();
        QVERIFY2(m_daemon.waitForStarted(10000), "gnome-keyring-daemon could not be started");
        m_daemon.write("test-keyring-password");
        m_daemon.closeWriteChannel();
        QTRY_VERIFY2_WITH_TIMEOUT(bus->isServiceRegistered(serviceName()),
                                  "gnome-keyring-daemon did not come up on the session bus", 15000);
    }

    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        thaw();
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Holds the daemon still: calls to it wait until thaw().
    void freeze() {
        if (m_daemon.state() != QProcess::NotRunning && ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0)
            m_frozen = true;
    }
    void thaw() {
        if (m_frozen && m_daemon.state() != QProcess::NotRunning)
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        m_frozen = false;
    }
    bool isFrozen() const { return m_frozen; }

    // Locks the default collection, as a screen lock or the user does; writes to it are refused then.
    // Reports a failure through QVERIFY. stop() and start() unlock it again.
    void lockDefaultCollection() {
        QDBusInterface service(serviceName(), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusReply<QDBusObjectPath> collection =
            service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        QVERIFY2(collection.isValid() && collection.value().path() != QLatin1String("/"),
                 "the keyring has no default collection");
        const QDBusMessage locked = service.call(
            QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));
    }

    // What secret-tool finds for an item that QtKeychain wrote (it stores the service as "server" and the
    // key as "user"), or no value when it finds none.
    static std::optional<QString> lookUp(const QString& service, const QString& account) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                   service, QStringLiteral("user"), account});
        if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    static QString serviceName() { return QStringLiteral("org.freedesktop.secrets"); }

private:
    QProcess m_daemon;
    bool m_frozen = false;
};
