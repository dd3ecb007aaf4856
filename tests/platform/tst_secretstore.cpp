// Secrets kept in memory: the in-memory backend, the shared store's routing, and the keychain backend
// falling back to memory when no secret service answers.
#include "platform/SecretStore.h"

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

        QVERIFY(backend.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("one")));
        QVERIFY(backend.write(QStringLiteral("svc"), QStringLiteral("b"), QStringLiteral("two")));
        QVERIFY(backend.write(QStringLiteral("other"), QStringLiteral("a"), QStringLiteral("three")));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("one"));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("b")), QStringLiteral("two"));
        QCOMPARE(backend.read(QStringLiteral("other"), QStringLiteral("a")), QStringLiteral("three"));

        QVERIFY(backend.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("uno")));
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("uno"));

        // An empty secret is a secret, not an absence.
        QVERIFY(backend.write(QStringLiteral("svc"), QStringLiteral("b"), QString()));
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
        SecretStore& store = SecretStore::shared();
        QVERIFY(store.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("s3cret")));
        QCOMPARE(backend->read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("s3cret"));
        QCOMPARE(store.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("s3cret"));
        QVERIFY(!store.isPersistent());
        QVERIFY(store.remove(QStringLiteral("svc"), QStringLiteral("a")));
        QVERIFY(!backend->read(QStringLiteral("svc"), QStringLiteral("a")));
    }

    void withoutASecretServiceSecretsLiveInMemoryForTheSession() {
        SecretStore& store = SecretStore::shared(); // the default backend: the keychain
        QVERIFY(!store.isPersistent());
        QVERIFY(!store.read(QStringLiteral("svc"), QStringLiteral("a")));
        QVERIFY(store.write(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("kept")));
        QCOMPARE(store.read(QStringLiteral("svc"), QStringLiteral("a")), QStringLiteral("kept"));
        // Kept, but not beyond this session: an older copy elsewhere must stay.
        QVERIFY(!store.writePersistently(QStringLiteral("svc"), QStringLiteral("a"), QStringLiteral("kept")));
        QVERIFY(store.remove(QStringLiteral("svc"), QStringLiteral("a")));
        QVERIFY(!store.read(QStringLiteral("svc"), QStringLiteral("a")));

        // The same without asking first: the first write finds out.
        KeychainSecretBackend backend;
        QVERIFY(backend.write(QStringLiteral("svc"), QStringLiteral("b"), QStringLiteral("late")));
        QVERIFY(!backend.isPersistent());
        QCOMPARE(backend.read(QStringLiteral("svc"), QStringLiteral("b")), QStringLiteral("late"));
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
