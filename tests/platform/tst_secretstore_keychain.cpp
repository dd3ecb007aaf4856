// The shared secret store against a real gnome-keyring in this test's own D-Bus session, checked from
// outside with secret-tool.
#include "platform/SecretStore.h"

#include "PrivateKeyring.h"
#include "SecretTestTools.h"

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
        QCOMPARE(secret_test::read(kService, kAccount).outcome, SecretRead::Outcome::missing);
        QVERIFY(store.isPersistent());
        QVERIFY(!lookUpFromOutside());

        const QString first = QStringLiteral("p\u00e4ss w\u00f6rd \"1\"");
        QVERIFY(secret_test::write(kService, kAccount, first));
        QCOMPARE(lookUpFromOutside(), first);
        QCOMPARE(secret_test::read(kService, kAccount).value(), first);

        QVERIFY(secret_test::write(kService, kAccount, QStringLiteral("second")));
        QCOMPARE(lookUpFromOutside(), QStringLiteral("second"));
        QCOMPARE(secret_test::read(kService, kAccount).value(), QStringLiteral("second"));
        QCOMPARE(secret_test::read(kService, QStringLiteral("someone else")).outcome,
                 SecretRead::Outcome::missing);

        store.removeAsync(kService, kAccount);
        QTRY_VERIFY_WITH_TIMEOUT(!lookUpFromOutside(), 20'000);
        QCOMPARE(secret_test::read(kService, kAccount).outcome, SecretRead::Outcome::missing);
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
        store.readAsync(kService, kAccount, &context, [&](const SecretRead& found) { read = found.value(); });
        bool lateAnswer = false;
        {
            QObject gone;
            store.readAsync(kService, kAccount, &gone, [&](const SecretRead&) { lateAnswer = true; });
        }
        QTest::qWait(200);
        QVERIFY(!persisted && !read);

        m_keyring.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(persisted, std::optional<bool>(true), 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(read, std::optional<std::optional<QString>>(secret), 20'000);
        QCOMPARE(lookUpFromOutside(), secret);

        store.removeAsync(kService, kAccount);
        QTRY_VERIFY_WITH_TIMEOUT(!lookUpFromOutside(), 20'000);
        // The service answers that it keeps no such item, which is not a failure to read.
        std::optional<SecretRead::Outcome> outcome;
        store.readAsync(kService, kAccount, &context,
                        [&](const SecretRead& found) { outcome = found.outcome; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome, 20'000);
        QCOMPARE(*outcome, SecretRead::Outcome::missing);
        QVERIFY(!lateAnswer);
    }

private:
    PrivateKeyring m_keyring;
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secretstore_keychain.moc"
