// The real program with one archive preset whose password sits in a keyring that does not answer while
// the program starts: started twice at once, or by brimvale-send, it comes up with its shelf windows, the
// second start hands over, and SIGTERM ends it.
#include "PrivateKeyring.h"
#include "ProgramEnd.h"
#include "RunningBrimvale.h"
#include "SecretTestTools.h"
#include "X11Probe.h"

#include "model/ArchivePreset.h"
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale");
const QString kSend = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send");

// Asks the bus daemon, not the program, so the answer comes even while Brimvale hangs. The name
// goes when its owner's connection closes, which lets the waits below take its absence as the sign
// of an end.
bool brimvaleOnTheBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(RunningBrimvale::busName).value();
}

// A program that no longer answers ignores SIGTERM.
void killLeftover() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus->isServiceRegistered(RunningBrimvale::busName))
        return;
    const uint pid = bus->servicePid(RunningBrimvale::busName);
    // The name can vanish between the check above and this lookup, which then yields 0, and kill()
    // with pid 0 would signal the test's own process group.
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    // The next row begins by requiring a free name, so the wait belongs here. A failed check
    // returns from this helper only, and cleanup() goes on to thaw the keyring.
    QTRY_VERIFY_WITH_TIMEOUT(!brimvaleOnTheBus(), 10'000);
}

} // namespace

class TestSlowKeyringX11 final : public QObject {
    Q_OBJECT

private:
    // Running for the whole test: it answers during initTestCase(), is frozen by each row and
    // thawed again in cleanup().
    PrivateKeyring m_keyring;
    // Lives as long as the test object, so the files the two stored shelves point to still exist
    // at every later start.
    QTemporaryDir m_files;
    // Raised before use, so the four sending rows pass sent-1.txt to sent-4.txt and none repeats a
    // file.
    int m_sent = 0;

    // Creates the file with one byte on first use and leaves an existing one alone. The path is
    // returned even if the file could not be created.
    QString file(const QString& name) const {
        const QString path = m_files.filePath(name);
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("x");
        return path;
    }

    // A failed check here returns from send() only, so the caller has to look at
    // QTest::currentTestFailed() before going on.
    static void send(const QString& path) {
        QProcess sender;
        sender.setProcessChannelMode(QProcess::ForwardedChannels);
        sender.start(kSend, {path});
        QVERIFY2(RunningBrimvale::ended(sender, 30'000), "brimvale-send did not end");
        QVERIFY2(sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 0,
                 "brimvale-send could not hand the file over: Brimvale did not answer");
    }

private Q_SLOTS:
    void initTestCase() {
        m_keyring.start();
        if (QTest::currentTestFailed())
            return;
        SecretStore::setBackend(nullptr);
        ArchivePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Locked");
        preset.format = QStringLiteral("7z");
        preset.compressionLevel = QStringLiteral("normal");
        preset.usePassword = true;
        // The account is derived from the preset's id, so the id has to be set by now. The write
        // needs a keyring that answers, which holds until a row calls freeze().
        QVERIFY(secret_test::write(PresetStore::passwordService(), PresetStore::passwordAccount(preset.id),
                                   QStringLiteral("s3cret")));
        const QByteArray presets = QJsonDocument(QJsonArray{preset.toJson()}).toJson(QJsonDocument::Compact);
        // The preset list is stored as bytes: a compact JSON array of one preset, base64 encoded
        // under "$data". Base64 is plain ASCII, so fromLatin1() loses nothing.
        RunningBrimvale::writeDefaults(
            QJsonDocument(QJsonObject{{QStringLiteral("hasSeenTutorial"), true},
                                      {PresetStore::archiveKey(),
                                       QJsonObject{{QStringLiteral("$data"),
                                                    QString::fromLatin1(presets.toBase64())}}}})
                .toJson());

        // Two shelves recorded as open: every start below restores both windows.
        {
            ShelfManager manager;
            QList<Shelf> shelves;
            QSet<QUuid> open;
            for (const QString& name : {QStringLiteral("Desk"), QStringLiteral("Notes")}) {
                Shelf shelf = Shelf::create(name, ShelfColorData{0, 0, 1, 1}, QStringLiteral("tray"));
                shelf.files.append(ShelfFile{QUuid::createUuid(),
                                             QUrl::fromLocalFile(file(name + QStringLiteral(".txt"))),
                                             std::nullopt,
                                             {}});
                shelves.append(shelf);
                open.insert(shelf.id);
            }
            manager.setShelves(shelves);
            manager.setOpenShelfIDs(open);
            manager.saveShelves();
            // Nothing in this function runs an event loop on which a delayed save could happen,
            // and the first start has to find the shelves on disk.
            manager.flushPendingSave();
            manager.saveOpenShelfIDs();
        }
    }

    // Runs after every row, failed ones included. The kill comes before the thaw, so a leftover
    // program never sees the keyring answer again.
    void cleanup() {
        killLeftover();
        m_keyring.thaw();
    }
    void cleanupTestCase() { m_keyring.stop(); }

    void startsWhileTheKeyringIsHeld_data() {
        QTest::addColumn<bool>("bySend");
        // Which of two simultaneous starts wins depends on timing, so both ways of starting are
        // repeated four times, giving eight rows.
        for (int round = 1; round <= 4; ++round) {
            QTest::addRow("started twice, %d", round) << false;
            QTest::addRow("started by brimvale-send, %d", round) << true;
        }
    }
    void startsWhileTheKeyringIsHeld() {
        QFETCH(bool, bySend);
        // An instance left from an earlier row would take the handover from both starts, and the
        // row would no longer test a fresh start.
        QVERIFY(!brimvaleOnTheBus());
        // Frozen before anything is started, so even the program's first question to the keyring
        // stays unanswered.
        m_keyring.freeze();
        // Two starts at once: one hands over to the other, whose restore is still to come.
        QProcess starts[2];
        if (bySend) {
            send(file(QStringLiteral("sent-%1.txt").arg(++m_sent)));
            if (QTest::currentTestFailed())
                return;
        } else {
            for (QProcess& start : starts) {
                start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                RunningBrimvale::endsWithTest(start);
                start.start(kProgram, {});
                QVERIFY(start.waitForStarted());
            }
            // Either process may be the one that hands over, so the wait accepts the end of
            // whichever comes first.
            QTRY_VERIFY2_WITH_TIMEOUT(starts[0].state() == QProcess::NotRunning ||
                                          starts[1].state() == QProcess::NotRunning,
                                      "neither start handed over", 20'000);
        }
        // Stays null in the sending rows: there the program is not a child of this test, so its
        // exit code cannot be read and only the bus name shows its end.
        QProcess* running = nullptr;
        if (!bySend) {
            for (QProcess& start : starts) {
                if (start.state() == QProcess::Running) {
                    running = &start;
                    continue;
                }
                QVERIFY2(start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0,
                         "the second start could not hand over: the first did not answer");
            }
            QVERIFY2(running, "both starts ended");
        }
        QVERIFY(brimvaleOnTheBus());
        // The keyring is still frozen here, so both stored shelves have to appear without the
        // password.
        QTRY_VERIFY_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().size() >= 2, 20'000);

        // SIGTERM ends it.
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(RunningBrimvale::busName);
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        QTRY_VERIFY2_WITH_TIMEOUT(!brimvaleOnTheBus(), "SIGTERM did not end the program", 10'000);
        if (running) {
            // The bus name can disappear shortly before the process itself is gone, so its end is
            // awaited before the exit status is read.
            QVERIFY(RunningBrimvale::ended(*running));
            // A process killed by SIGTERM's default action would be reported as CrashExit;
            // NormalExit with code 0 shows that the program handled the signal and quit.
            QCOMPARE(running->exitStatus(), QProcess::NormalExit);
            QCOMPARE(running->exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestSlowKeyringX11)
#include "tst_slowkeyring_x11.moc"
