// The shared secret store against a real gnome-keyring in this test's own D-Bus session, checked from
// outside with secret-tool.
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {
const QString kService = QStringLiteral("BrimvaleApp.test");
const QString kAccount = QStringLiteral("archivePassword");

// What secret-tool finds for our item, or no value when it finds none. QtKeychain stores the service
// as "server" and the key as "user".
std::optional<QString> lookUpFromOutside() {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), kService,
                                               QStringLiteral("user"), kAccount});
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}
} // namespace

class TestSecretStoreKeychain final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Without a writable HOME every call waits for a time-out; with a display the unlock prompt
        // would open there.
        QVERIFY(QFileInfo(QDir::homePath()).isWritable());
        qunsetenv("DISPLAY");
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY2(bus, "no private session bus");
        QVERIFY2(!bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                 "a secret service already runs in this private session");

        m_daemon.setProgram(QStringLiteral("gnome-keyring-daemon"));
        m_daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start();
        QVERIFY2(m_daemon.waitForStarted(10000), "gnome-keyring-daemon could not be started");
        m_daemon.write("test-keyring-password");
        m_daemon.closeWriteChannel();
        QTRY_VERIFY2_WITH_TIMEOUT(bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                                  "gnome-keyring-daemon did not come up on the session bus", 15000);
        SecretStore::setBackend(nullptr);
    }

    void cleanupTestCase() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    void storesReadsOverwritesAndRemovesASecret() {
        SecretStore& store = SecretStore::shared();
        QVERIFY(store.isPersistent());
        QVERIFY(!store.read(kService, kAccount));
        QVERIFY(!lookUpFromOutside());

        const QString first = QStringLiteral("p\u00e4ss w\u00f6rd \"1\"");
        QVERIFY(store.write(kService, kAccount, first));
        QCOMPARE(lookUpFromOutside(), first);
        QCOMPARE(store.read(kService, kAccount), first);

        QVERIFY(store.writePersistently(kService, kAccount, QStringLiteral("second")));
        QCOMPARE(lookUpFromOutside(), QStringLiteral("second"));
        QCOMPARE(store.read(kService, kAccount), QStringLiteral("second"));
        QVERIFY(!store.read(kService, QStringLiteral("someone else")));

        QVERIFY(store.remove(kService, kAccount));
        QVERIFY(!store.read(kService, kAccount));
        QVERIFY(!lookUpFromOutside());
        QVERIFY(store.isPersistent());
    }

private:
    QProcess m_daemon;
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secretstore_keychain.moc"
