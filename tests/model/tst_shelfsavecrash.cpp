#include "model/Shelf.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <signal.h>

class TestShelfSaveCrash final : public QObject {
    Q_OBJECT

private slots:
    void killDuringSave_data();
    void killDuringSave();
};

void TestShelfSaveCrash::killDuringSave_data() {
    QTest::addColumn<int>("delayMs");
    for (const int ms : {0, 3, 11, 29, 67, 151})
        QTest::addRow("%d ms after the first save", ms) << ms;
}

void TestShelfSaveCrash::killDuringSave() {
    QFETCH(int, delayMs);
    QProcess writer;
    writer.start(QStringLiteral(SHELF_SAVE_WRITER), {});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
    QThread::msleep(ulong(delayMs));
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    QFile file(AppPaths::applicationSupport() + QStringLiteral("/shelves.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = document.array();
    QCOMPARE(array.size(), 40);
    for (const QJsonValue& value : array) {
        const auto shelf = Shelf::fromJson(value);
        QVERIFY(shelf);
        QCOMPARE(shelf->files.size(), 500);
    }
}

QTEST_GUILESS_MAIN(TestShelfSaveCrash)
#include "tst_shelfsavecrash.moc"
