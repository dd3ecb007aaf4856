// Files acknowledged to brimvale-send are in the stored list however the real program ends right after:
// SIGTERM while a large send is still being added, or the X server going away.
#include "ProgramEnd.h"
#include "RunningBrimvale.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Each row creates empty files, hands them to the running program in batches, and ends it as soon
// as the last batch is acknowledged, with no pause in which a delayed save could finish unnoticed.
// The stored Inbox shelf must then hold exactly the created files. One row ends the program with a
// signal, the other by killing an X server started just for it.
const QString kProgram = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale");
const QString kSend = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send");

bool brimvaleOnTheBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(RunningBrimvale::busName).value();
}

} // namespace

class TestSavedAtEndX11 final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;

    // Sends the files in one brimvale-send each; true once every send was acknowledged.
    static bool send(const QList<QStringList>& sends) {
        // Batches go one after another, and the first failure stops the rest.
        for (const QStringList& paths : sends) {
            QProcess sender;
            sender.setProcessChannelMode(QProcess::ForwardedChannels);
            sender.start(kSend, paths);
            // The wait also fails if the sender never started. The exit status is checked before
            // the code, which means nothing after a crash.
            if (!sender.waitForFinished(60'000) || sender.exitStatus() != QProcess::NormalExit ||
                sender.exitCode() != 0)
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true}"); }

    // Runs before each row, so the files stored by one are not counted in the next. The result is
    // ignored because the list may not exist yet.
    void init() {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/BrimvaleApp/shelves.json"));
    }

    void acknowledgedFilesAreSaved_data() {
        QTest::addColumn<bool>("ownDisplay"); // the X server is ours to end
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("filesPerSend");
        QTest::newRow("SIGTERM during a large send") << false << 4 << 1000;
        QTest::newRow("the X server goes") << true << 2 << 1000;
    }

    void acknowledgedFilesAreSaved() {
        QFETCH(bool, ownDisplay);
        QFETCH(int, sends);
        QFETCH(int, filesPerSend);

        // A copy, so a changed DISPLAY reaches only the program started below and not this test or
        // its senders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess xserver;
        RunningBrimvale::endsWithTest(xserver);
        if (ownDisplay) {
            // The server prints the number of the display it chose.
            xserver.start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
            QVERIFY(xserver.waitForStarted());
            // Waits for a full line, so a number still being written is not cut short; "99" and
            // its newline become ":99".
            QTRY_VERIFY_WITH_TIMEOUT(xserver.canReadLine(), 10'000);
            env.insert(QStringLiteral("DISPLAY"),
                       QStringLiteral(":") + QString::fromUtf8(xserver.readLine()).trimmed());
        }

        QList<QStringList> batches;
        QStringList all;
        for (int s = 0; s < sends; ++s) {
            QStringList paths;
            for (int i = 0; i < filesPerSend; ++i) {
                // The row's name keeps the rows' files apart, with its spaces replaced: the first
                // row's batch 0, file 7 is "SIGTERM_during_a_large_send-0-7.txt".
                const QString path = m_files.filePath(QStringLiteral("%1-%2-%3.txt")
                                                          .arg(QTest::currentDataTag())
                                                          .arg(s)
                                                          .arg(i)
                                                          .replace(QLatin1Char(' '), QLatin1Char('_')));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                paths << path;
            }
            batches << paths;
            all << paths;
        }

        QProcess brimvale;
        brimvale.setProcessEnvironment(env);
        brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(kProgram, {});
        QVERIFY(brimvale.waitForStarted());
        // A started process is not yet ready for files; its name on the bus is the sign awaited
        // before sending.
        QTRY_VERIFY_WITH_TIMEOUT(brimvaleOnTheBus(), 30'000);

        QVERIFY(send(batches));
        if (ownDisplay) {
            // SIGKILL gives the server no chance to say goodbye, so the program just loses its
            // connection.
            xserver.kill();
        } else {
            brimvale.terminate();
        }
        QVERIFY(RunningBrimvale::ended(brimvale, 60'000));
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);

        const QStringList stored = RunningBrimvale::storedPaths(RunningBrimvale::storedShelf("Inbox"));
        // The sets ignore order but also hide repeats, so the sizes are compared first: 4000 files
        // with one stored twice would give 4001 entries and still equal sets.
        QCOMPARE(stored.size(), all.size());
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(all.begin(), all.end()));
    }
};

QTEST_GUILESS_MAIN(TestSavedAtEndX11)
#include "tst_savedatend_x11.moc"
