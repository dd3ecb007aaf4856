// Archive presets whose passwords live in a real gnome-keyring in this test's own D-Bus session, also
// while the keyring is slow to answer: nothing waits for it when the store and the favourites bars are
// made, and the password is still found when a preset is used, by the archive window and by a favourite.
#include "ArchiveTestTools.h"
#include "FavoriteTestShelf.h"
#include "PrivateKeyring.h"
#include "ProgramEnd.h"
#include "SecretTestTools.h"

#include "favorites/FavoriteRunner.h"
#include "model/PresetStore.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/archive/ZipOptionsView.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kPassword = QStringLiteral("p\u00e4ss \"w\u00f6rd\" 1");

ArchivePreset lockedPreset() {
    ArchivePreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("Locked");
    preset.format = QStringLiteral("7z");
    preset.compressionLevel = QStringLiteral("normal");
    preset.usePassword = true;
    return preset;
}

void storePassword(const ArchivePreset& preset, const QString& password) {
    QVERIFY(secret_test::write(PresetStore::passwordService(), PresetStore::passwordAccount(preset.id),
                               password));
}

QString sevenZipIn(const QString& folder) {
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.7z")}, QDir::Files);
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

// Whether the 7z archive opens with `password` only.
bool lockedWith(const QString& archive, const QString& password) {
    int right = -1;
    int wrong = -1;
    const QStringList names =
        archive_test::listing(ArchiveFormat::sevenZip, archive, password.toUtf8(), &right);
    archive_test::listing(ArchiveFormat::sevenZip, archive, QByteArrayLiteral("wrong"), &wrong);
    return right == 0 && !names.isEmpty() && wrong != 0;
}

} // namespace

class TestPresetPasswordsKeychain final : public QObject {
    Q_OBJECT

private:
    PrivateKeyring m_keyring;

private Q_SLOTS:
    void initTestCase() {
        m_keyring.start();
        SecretStore::setBackend(nullptr);
    }
    void cleanupTestCase() { m_keyring.stop(); }
    void cleanup() { m_keyring.thaw(); }

    // A window's start while the keyring holds still: its favourites bars are made (the second by a
    // timer, as a restore, a second start or a sent file makes one) and the event loop runs on while an
    // archive favourite waits for the password, which then encrypts its archive.
    void windowStartDoesNotWaitForTheKeyring() {
        const ArchivePreset preset = lockedPreset();
        {
            UserDefaults defaults(AppPaths::defaultsFile());
            defaults.setData(PresetStore::archiveKey(), FavoriteTestShelf::archivePresetList({preset}));
            QVERIFY(defaults.synchronize());
        }
        storePassword(preset, kPassword);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.txt"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("report");
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));

        m_keyring.freeze();
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QStringLiteral(FAVORITES_WINDOW_START),
                    {file, out, preset.id.toString(QUuid::WithoutBraces)});
        QVERIFY(start.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(start.canReadLine(), "the favourites bars waited for the keyring", 20'000);
        QCOMPARE(start.readLine().trimmed(), QByteArray("bars"));
        QTRY_VERIFY2_WITH_TIMEOUT(start.canReadLine(), "the event loop stopped while the keyring was held",
                                  20'000);
        const QList<QByteArray> ticking = start.readLine().trimmed().split(' ');
        QCOMPARE(ticking.value(0), QByteArray("ticking"));
        // Nothing is archived without the password.
        QVERIFY(sevenZipIn(out).isEmpty());

        m_keyring.thaw();
        QTRY_VERIFY_WITH_TIMEOUT(start.canReadLine(), 30'000);
        const QList<QByteArray> done = start.readLine().trimmed().split(' ');
        QCOMPARE(done.value(0), QByteArray("done"));
        QCOMPARE(done.value(1), QByteArray("success"));
        qInfo("longest pause of the event loop: %s ms while the run waited for the keyring, %s ms until it "
              "had archived, %s ms in all",
              ticking.value(1).constData(), done.value(2).constData(), done.value(3).constData());
        QVERIFY(RunningBrimvale::ended(start, 10'000));
        QCOMPARE(start.exitCode(), 0);
        QVERIFY(lockedWith(sevenZipIn(out), kPassword));
    }

    // Applying a stored preset in the archive window fills in its password from the keyring; a slow
    // answer arrives after the click, and does nothing once the window has closed or the user has typed a
    // password of their own.
    void archiveWindowFindsThePassword_data() {
        QTest::addColumn<bool>("slow");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("keyring answers") << false << "";
        QTest::newRow("keyring slow") << true << "";
        QTest::newRow("window closed before the answer") << true << "close";
        QTest::newRow("typed before the answer") << true << "type";
    }
    void archiveWindowFindsThePassword() {
        QFETCH(bool, slow);
        QFETCH(QString, meanwhile);
        const ArchivePreset preset = lockedPreset();
        storePassword(preset, kPassword);
        FavoriteTestShelf shelf(QStringLiteral("Desk"), {preset});
        const ShelfFile file = shelf.addFile(QStringLiteral("a.txt"));
        ZipOptionsWindowController::shared().show({file}, QStringLiteral("a"), nullptr, std::nullopt, {});
        QPointer<ZipOptionsView> view = ZipOptionsWindowController::shared().view();
        QVERIFY(view);
        auto* create = view->findChild<QPushButton*>(QStringLiteral("createButton"));
        auto* field = view->findChild<QLineEdit*>(QStringLiteral("passwordField"));
        const QList<QToolButton*> chips =
            view->presetBar()->findChildren<QToolButton*>(QStringLiteral("presetName"));
        QCOMPARE(chips.size(), 1);

        if (slow)
            m_keyring.freeze();
        QTest::mouseClick(chips.first(), Qt::LeftButton);
        QCOMPARE(view->format(), ArchiveFormat::sevenZip);
        QVERIFY(view->usePass());
        if (slow) {
            // No archive without its password.
            QVERIFY(field->text().isEmpty());
            QVERIFY(!create->isEnabled());
        }
        if (meanwhile == u"close") {
            delete ZipOptionsWindowController::shared().panel();
            QVERIFY(!view);
        } else if (meanwhile == u"type") {
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("mine"));
        }
        m_keyring.thaw();
        // The store keeps what it read.
        QTRY_COMPARE_WITH_TIMEOUT(shelf.presets.get().archivePresets().first().password, kPassword, 20'000);
        QCoreApplication::processEvents();
        if (meanwhile == u"close")
            return;
        const QString expected = meanwhile == u"type" ? QStringLiteral("mine") : kPassword;
        QCOMPARE(view->password(), expected);
        QCOMPARE(field->text(), expected);
        QVERIFY(create->isEnabled());
        delete ZipOptionsWindowController::shared().panel();
    }

    // A favourite of the stored preset encrypts its archive with the password from the keyring, also when
    // the keyring is slow; a run cancelled while it waits makes nothing.
    void favoriteFindsThePassword_data() {
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("keyring answers") << false << false;
        QTest::newRow("keyring slow") << true << false;
        QTest::newRow("cancelled while waiting") << true << true;
    }
    void favoriteFindsThePassword() {
        QFETCH(bool, slow);
        QFETCH(bool, cancel);
        const ArchivePreset preset = lockedPreset();
        storePassword(preset, kPassword);
        FavoriteRunFixture f(QStringLiteral("Desk"), {preset});
        f.shelf.addFile(QStringLiteral("a.txt"));
        const ShelfFavoriteAction favorite = f.pin(ShelfFavoriteToolKind::archive, preset.id);

        if (slow)
            m_keyring.freeze();
        f.runner.runOrQueueFavorite(favorite);
        QCOMPARE(f.runner.runningFavoriteID(), favorite.id);
        if (cancel) {
            f.progress.cancelHandler()();
            f.shelf.env.scheduler().advance(0);
            QVERIFY(!f.runner.runningFavoriteID());
        }
        m_keyring.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(f.shelf.presets.get().archivePresets().first().password, kPassword, 20'000);
        QVERIFY(f.waitIdle());
        if (cancel) {
            QVERIFY(sevenZipIn(f.out).isEmpty());
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::idle);
            QCOMPARE(f.shelf.files().size(), 1);
            return;
        }
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QVERIFY(lockedWith(sevenZipIn(f.out), kPassword));
    }
};

QTEST_MAIN(TestPresetPasswordsKeychain)
#include "tst_presetpasswords_keychain.moc"
