// Files from outside reach the real program: brimvale-send starts Brimvale when it is not running and
// the files land on an "Inbox" shelf whose window opens; with capture on, a new image in the watched
// folder (the Desktop) lands on the "Screenshots" shelf.
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using RunningBrimvale::storedPaths;
using RunningBrimvale::storedShelf;

class TestSendToShelfX11 final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;

private Q_SLOTS:
    void initTestCase() {
        RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true,\"screenshotEnabled\":true}");
    }

    void cleanupTestCase() { RunningBrimvale::quit(); }

    void sendStartsBrimvaleAndFilesLandOnAnInbox() {
        QVERIFY(!QDBusConnection::sessionBus()
                     .interface()
                     ->isServiceRegistered(RunningBrimvale::busName)
                     .value());
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(m_files.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QProcess send;
        send.setWorkingDirectory(m_files.path());
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"),
                   {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        QVERIFY(send.waitForFinished(30'000));
        QCOMPARE(send.exitStatus(), QProcess::NormalExit);
        QCOMPARE(send.exitCode(), 0);

        QStringList roles;
        QTRY_VERIFY_WITH_TIMEOUT(!(roles = X11Probe::visibleShelfWindowRoles()).isEmpty(), 20'000);
        // The shelf list on disk holds the files once its save has run; how soon is for benchmarks to tell.
        QTRY_VERIFY_WITH_TIMEOUT(!storedShelf(QStringLiteral("Inbox")).isEmpty(), 20'000);
        const QJsonObject inbox = storedShelf(QStringLiteral("Inbox"));
        QCOMPARE(inbox.value(QStringLiteral("icon")).toString(), QStringLiteral("tray.fill"));
        QCOMPARE(storedPaths(inbox), QStringList({m_files.filePath(QStringLiteral("a.txt")),
                                                  m_files.filePath(QStringLiteral("b.txt"))}));
        QVERIFY(
            roles.contains(QStringLiteral("brimvale-shelf-") + inbox.value(QStringLiteral("id")).toString()));
    }

    void newImageOnTheDesktopLandsOnScreenshots() {
        QVERIFY(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(RunningBrimvale::busName).value());
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().mkpath(desktop));
        // Written beside, then moved in whole, as a screenshot tool does.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString written = m_files.filePath(QStringLiteral("shot.png"));
        QVERIFY(image.save(written));
        const QString shot = desktop + QStringLiteral("/Screenshot 1.png");
        QVERIFY(QFile::rename(written, shot));

        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(storedShelf(QStringLiteral("Screenshots"))), QStringList{shot},
                                  10'000);
        QCOMPARE(storedShelf(QStringLiteral("Screenshots")).value(QStringLiteral("icon")).toString(),
                 QStringLiteral("photo"));
    }
};

QTEST_GUILESS_MAIN(TestSendToShelfX11)
#include "tst_sendtoshelf_x11.moc"
