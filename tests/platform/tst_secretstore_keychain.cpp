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
    PrivateKeyring m_keyring;
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secretstore_keychain.moc"
