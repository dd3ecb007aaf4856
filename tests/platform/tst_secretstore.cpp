// Secrets kept in memory: the in-memory backend, the shared store's routing, and the keychain backend
// falling back to memory when no secret service answers.
#include "platform/SecretStore.h"

#include "SecretTestTools.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestSecretStore final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A session bus that nobody answers on: no secret service, no activation.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(QDir::homePath()) + "/no-bus");
    }

    void cleanup() { SecretStore::setBackend(nullptr); }

    void memoryBackendKeepsOneSecretPerServiceAndAccount() {
        MemorySecretBackend backend;
        QVERIFY(!backend.isPersistent());
        QVERIFY(!backend.read(QStringLiteral("svc"), QStringLiteral("a")));

        backend.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("one"));
        backend.write(QStringLiteral("svc"), QStringLiteral("b"), QStringLiteral("two"));
        backend.write(QStringLiteral("other"), QStringLiteral("a"), QStringLiteral("three"));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("one"));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("b")), QStringLiteral("two"));
        QCOMPARE(backend.read(QStringLiteral("other"), QStringLiteral("a")), QStringLiteral("three"));

        backend.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("uno"));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("uno"));

        // An empty secret is a secret, not an absence.
        backend.write(QStringLiteral("svc"), QStringLiteral("b"), QString());
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("b")), QString());

        QVERIFY(backend.remove(QStringLiteral("svc"), QStringLiteral("a")));
        QVERIFY(!backend.remove(QStringLiteral("svc"), QStringLiteral("a")));
        QVERIFY(!backend.read(QStringLiteral("svc"), QStringLiteral("a")));
        QCOMPARE(backend.read(QStringLiteral("other"), QStringLiteral("a")), QStringLiteral("three"));
    }

    void sharedStoreGoesThroughTheInstalledBackend() {
        auto owned = std::make_unique<MemorySecretBackend>();
        MemorySecretBackend* backend = owned.get();
        SecretStore::setBackend(std::move(owned));
        QVERIFY(!secret_test::write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("s3cret")));
        QCOMPARE(backend->read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("s3cret"));
        QCOMPARE(secret_test::read(QStringLiteral("svc"), QStringLiteral("a")).value(),
                 QStringLiteral("s3cret"));
        QVERIFY(!SecretStore::shared().isPersistent());
        SecretStore::shared().removeAsync(QStringLiteral("svc"), QStringLiteral("a"));
        QVERIFY(!backend->read(QStringLiteral("svc"), QStringLiteral("a")));
    }

    // Kept, but not beyond this session: an older copy elsewhere must stay. A read of an item this
    // session did not keep has no answer, since the service might hold one.
    void withoutASecretServiceSecretsLiveInMemoryForTheSession() {
        SecretStore& store = SecretStore::shared(); // the default backend: the keychain
        QCOMPARE(secret_test::read(QStringLiteral("svc"), QStringLiteral("a")).outcome,
                 SecretRead::Outcome::failed);
        QVERIFY(!store.isPersistent());
        QVERIFY(!secret_test::write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("kept")));
        QCOMPARE(secret_test::read(QStringLiteral("svc"), QStringLiteral("a")).value(),
                 QStringLiteral("kept"));
        store.removeAsync(QStringLiteral("svc"), QStringLiteral("a"));
        QTRY_COMPARE(secret_test::read(QStringLiteral("svc"), QStringLiteral("a")).outcome,
                     SecretRead::Outcome::failed);

        // The same without asking first: the first write finds out.
        SecretStore::setBackend(nullptr);
        QVERIFY(SecretStore::shared().isPersistent()); // nothing known yet, and nothing waits to know
        QVERIFY(!secret_test::write(QStringLiteral("svc"), QStringLiteral("b"), QStringLiteral("late")));
        QVERIFY(!SecretStore::shared().isPersistent());
        QCOMPARE(secret_test::read(QStringLiteral("svc"), QStringLiteral("b")).value(),
                 QStringLiteral("late"));
    }

    // The asynchronous calls answer on a later turn, never inside the call; without a secret service a
    // written secret is kept for the session only.
    void asynchronousCallsAnswerLater_data() {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("memory") << false;
        QTest::newRow("keychain without a secret service") << true;
    }
    void asynchronousCallsAnswerLater() {
        QFETCH(bool, keychain);
        if (!keychain)
            SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        SecretStore& store = SecretStore::shared();
        QObject context;
        std::optional<bool> persisted;
        store.writePersistentlyAsync(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("kept"),
                                     &context, [&](bool kept) { persisted = kept; });
        std::optional<std::optional<QString>> read;
        store.readAsync(QStringLiteral("svc"), QStringLiteral("a"), &context,
                        [&](const SecretRead& found) { read = found.value(); });
        QVERIFY(!persisted && !read);
        QTRY_COMPARE(persisted, std::optional<bool>(false));
        QTRY_COMPARE(read, std::optional<std::optional<QString>>(QStringLiteral("kept")));

        store.removeAsync(QStringLiteral("svc"), QStringLiteral("a"));
        read.reset();
        store.readAsync(QStringLiteral("svc"), QStringLiteral("a"), &context,
                        [&](const SecretRead& found) { read = found.value(); });
        QTRY_VERIFY(read);
        QCOMPARE(*read, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
