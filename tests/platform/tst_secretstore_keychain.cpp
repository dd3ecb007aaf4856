// The shared secret store against a real gnome-keyring in this test's own D-Bus session, checked from
// outside with secret-tool.
#include "platform/SecretStore.h"

#include "PrivateKeyring.h"

#include <QTest>

namespace {
const QString kService = QStringLiteral("BrimvaleApp.test");
const QString kAccount = QStringLiteral("archivePassword");

std::optional<QString> lookUpFromOutside() {
    return PrivateKeyring::lookUp(kService, kAccount);
}
} // namespace

class TestSecretStoreKeychain final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_keyring.start();
        SecretStore::setBackend(nullptr);
    }

    void cleanupTestCase() { m_keyring.stop(); }
    void cleanup() { m_keyring.thaw(); }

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

    // The asynchronous calls return at once, also while the keyring holds still, and answer once it
    // has answered; an answer for a receiver that is gone is dropped.
    void asynchronousCallsNeverWait() {
        SecretStore& store = SecretStore::shared();
        const QString secret = QStringLiteral("\u00e4sync \"3\"");
        m_keyring.freeze();
        std::optional<bool> persisted;
        QObject context;
        store.writePersistentlyAsync(kService, kAccount, secret, &context,
                                     [&](bool kept) { persisted = kept; });
        std::optional<std::optional<QString>> read;
        store.readAsync(kService, kAccount, &context, [&](std::optional<QString> found) { read = found; });
        bool lateAnswer = false;
        {
            QObject gone;
            store.readAsync(kService, kAccount, &gone, [&](std::optional<QString>) { lateAnswer = true; });
        }
        QTest::qWait(200);
        QVERIFY(!persisted && !read);

        m_keyring.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(persisted, std::optional<bool>(true), 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(read, std::optional<std::optional<QString>>(secret), 20'000);
        QCOMPARE(lookUpFromOutside(), secret);

        store.removeAsync(kService, kAccount);
        QTRY_VERIFY_WITH_TIMEOUT(!lookUpFromOutside(), 20'000);
        read.reset();
        store.readAsync(kService, kAccount, &context, [&](std::optional<QString> found) { read = found; });
        QTRY_VERIFY_WITH_TIMEOUT(read, 20'000);
        QCOMPARE(*read, std::nullopt);
        QVERIFY(!lateAnswer);
    }

private:
    PrivateKeyring m_keyring;
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secretstore_keychain.moc"
