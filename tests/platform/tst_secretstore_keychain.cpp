// The shared secret store against a real gnome-keyring in this test's own D-Bus session, checked from
// outside with secret-tool.
#include "model/PresetStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include "PrivateKeyring.h"
#include "SecretTestTools.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Sends secrets through the shared store and looks them up past it, so that one kept only in
// memory cannot pass for one in the keyring. A single keyring serves the whole run, and the tests
// run in the order they are declared; the last locks the default collection, so a test that needs
// a writable keyring belongs before it. The first two use the same item and remove it when done.
// The last follows a refused write up through AppSettings and PresetStore, then builds new objects
// on the same defaults to act out a restart.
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
        // The keyring has to be up before the default backend is put in place, since the tests
        // expect that backend to reach it.
        m_keyring.start();
        SecretStore::setBackend(nullptr);
    }

    void cleanupTestCase() { m_keyring.stop(); }
    // Runs after a failed test too. A check that fails between freeze() and thaw() leaves the test
    // early, and the next one would otherwise meet a keyring that holds still.
    void cleanup() { m_keyring.thaw(); }

    void storesReadsOverwritesAndRemovesASecret() {
        SecretStore& store = SecretStore::shared();
        QCOMPARE(secret_test::read(kService, kAccount).outcome, SecretRead::Outcome::missing);
        QVERIFY(store.isPersistent());
        QVERIFY(!lookUpFromOutside());

        // Letters beyond ASCII, a space and quotes show whether the text survives encoding and
        // quoting on both ways out.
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
        // The removal is started without a callback, so its effect is polled for from outside.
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
        // Asked while the write of the same item is still unanswered, yet it must yield the new
        // secret: the read may not overtake the write.
        store.readAsync(kService, kAccount, &context, [&](const SecretRead& found) { read = found.value(); });
        bool lateAnswer = false;
        {
            // Destroyed at the closing brace while its read is still waiting on the frozen
            // keyring.
            QObject gone;
            store.readAsync(kService, kAccount, &gone, [&](const SecretRead&) { lateAnswer = true; });
        }
        // Turns the event loop, so an answer that came despite the freeze would be delivered and
        // noticed.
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
        // Checked last, after a read started later has been answered, which gives the dropped
        // answer time to turn up.
        QVERIFY(!lateAnswer);
    }

    // A locked collection refuses writes at once. What it refused lives for this session only, and those
    // who keep a password say so; the next start finds no item.
    void lockedCollectionKeepsSecretsForTheSessionOnly() {
        m_keyring.lockDefaultCollection();
        // A failed check inside a helper only returns from that helper, so the test has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!secret_test::write(kService, kAccount, QStringLiteral("refused")));
        QVERIFY(!lookUpFromOutside());
        QCOMPARE(secret_test::read(kService, kAccount).value(), std::optional<QString>("refused"));

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        {
            AppSettings settings(defaults);
            QSignalSpy sessionOnly(&settings, &AppSettings::archivePasswordSessionOnlyChanged);
            settings.setArchivePassword(QStringLiteral("s\u00e9cret"));
            // The refusal arrives after the setter has returned, hence the polling. The password
            // stays readable in this session all the same.
            QTRY_VERIFY_WITH_TIMEOUT(settings.archivePasswordSessionOnly(), 20'000);
            QCOMPARE(sessionOnly.size(), 1);
            QCOMPARE(settings.archivePassword(), QStringLiteral("s\u00e9cret"));
        }
        QVERIFY(!PrivateKeyring::lookUp(AppSettings::archivePasswordService(),
                                        AppSettings::archivePasswordAccount()));

        ArchivePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Locked");
        preset.format = QStringLiteral("7z");
        preset.compressionLevel = QStringLiteral("fast");
        preset.usePassword = true;
        preset.password = QStringLiteral("preset secret");
        {
            PresetStore presets(defaults);
            presets.upsertArchivePreset(preset);
            // The check that follows is for an absence, which polling would confirm at once even
            // if a write were still on its way. A fixed wait gives the write time to be answered.
            QTest::qWait(200);
        }
        QVERIFY(
            !PrivateKeyring::lookUp(PresetStore::passwordService(), PresetStore::passwordAccount(preset.id)));

        // The next start, the collection still locked: nothing of what was refused is read back.
        SecretStore::setBackend(nullptr);
        // Reads the same defaults as before, so the preset itself is still listed, but its
        // password is not.
        PresetStore presets(defaults);
        QCOMPARE(presets.archivePresets().size(), 1);
        QVERIFY(presets.archivePresets().front().password.isEmpty());
        std::optional<std::optional<QString>> read;
        QObject context;
        presets.readArchivePassword(preset.id, &context,
                                    [&read](const std::optional<QString>& password) { read = password; });
        QTRY_VERIFY_WITH_TIMEOUT(read, 20'000);
        // The outer optional says that the answer has come. The inner one must hold a value,
        // though an empty one: having no password is reported as an empty text, not as nullopt.
        QCOMPARE(*read, std::optional<QString>(QString()));
        AppSettings next(defaults);
        QCOMPARE(next.archivePassword(), QString());
        // With no password loaded there is nothing left that lives for the session only, so the
        // flag starts out cleared.
        QVERIFY(!next.archivePasswordSessionOnly());
    }

private:
    PrivateKeyring m_keyring;
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secretstore_keychain.moc"
