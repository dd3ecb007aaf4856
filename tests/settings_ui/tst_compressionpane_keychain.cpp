// The Compression pane against a real gnome-keyring in this test's own D-Bus session that holds still
// for two seconds, as a slow or locked one does: typing the archive password never waits for it, and
// the password reaches it once, when editing ends.
#include "PrivateKeyring.h"
#include "SecretTestTools.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings_ui/CompressionPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestCompressionPaneKeychain final : public QObject {
    Q_OBJECT

private:
    PrivateKeyring m_keyring;

private Q_SLOTS:
    void initTestCase() { m_keyring.start(); }
    void cleanupTestCase() {
        SecretStore::setBackend(nullptr);
        m_keyring.stop();
    }

    void typingNeverWaitsForTheKeyring() {
        auto counting =
            std::make_unique<secret_test::CountingBackend>(std::make_unique<KeychainSecretBackend>());
        secret_test::CountingBackend* backend = counting.get();
        SecretStore::setBackend(std::move(counting));
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        AppSettings settings(defaults);
        AppSettings::setShared(&settings);
        settings.setArchivePasswordEnabled(true);

        // A timer that must keep firing; its longest pause is printed, not bounded, since a busy machine
        // pauses any program now and then.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestPause = 0;
        QTimer tick;
        tick.setInterval(5);
        connect(&tick, &QTimer::timeout, this, [&] {
            longestPause = std::max(longestPause, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        tick.start();

        m_keyring.freeze();
        bool thawed = false;
        QTimer::singleShot(2000, this, [&] {
            m_keyring.thaw();
            thawed = true;
        });
        {
            CompressionPane pane([](ArchiveFormat) { return std::optional<QString>(QStringLiteral("7zz")); });
            pane.show(); // asks the keyring for the stored password
            auto* field = pane.findChild<QLineEdit*>(QStringLiteral("archivePassword"));
            QVERIFY(field);
            field->setFocus();
            for (const QChar c : QStringLiteral("s3cret")) {
                QTest::keyClick(field, c.toLatin1());
                QTest::qWait(20);
            }
            QTest::keyClick(field, Qt::Key_Return);
            // Waiting for the keyring, any keystroke would have lasted until the hold ended.
            QVERIFY2(!thawed, "typing waited for the keyring");
            QCOMPARE(field->text(), QStringLiteral("s3cret"));
            QCOMPARE(settings.archivePassword(), QStringLiteral("s3cret"));
            QCOMPARE(backend->writes, 1);
            qInfo("longest pause of the event loop while the keyring held still: %lld ms", longestPause);
        }
        QTRY_VERIFY_WITH_TIMEOUT(thawed, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(PrivateKeyring::lookUp(AppSettings::archivePasswordService(),
                                                         AppSettings::archivePasswordAccount()),
                                  std::optional<QString>(QStringLiteral("s3cret")), 20'000);
        QCOMPARE(backend->writes, 1);
        // The keyring's late answer to the pane's first read does not undo what was typed.
        QCOMPARE(settings.archivePassword(), QStringLiteral("s3cret"));
        AppSettings::setShared(nullptr);
    }
};

QTEST_MAIN(TestCompressionPaneKeychain)
#include "tst_compressionpane_keychain.moc"
