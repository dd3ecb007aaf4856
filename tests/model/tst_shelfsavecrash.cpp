/*
 * Kills a separate writer process with SIGKILL while it saves, then checks that the files it
 * leaves behind are whole. Writer and test must resolve the same application support folder, since
 * the files there are all they share apart from the "ready" line. The kill comes either after a
 * fixed delay or as soon as storageState() sees the folder change.
 */
#include "model/Shelf.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <QDir>
#include <QElapsedTimer>

#include <signal.h>
#include <sys/stat.h>

namespace {

// What a writer changes in the storage folder when a write begins: a new entry beside the list, or the
// list itself (its inode, size or time).
QString storageState() {
    const QString folder = AppPaths::applicationSupport();
    // Zeroed first, so a missing list gives a steady "#0/0/0.0" that can still be compared.
    struct stat st {};
    ::stat(QFile::encodeName(folder + QStringLiteral("/shelves.json")).constData(), &st);
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u'|') +
           QStringLiteral("#%1/%2/%3.%4")
               .arg(st.st_ino)
               .arg(st.st_size)
               .arg(st.st_mtim.tv_sec)
               .arg(st.st_mtim.tv_nsec);
}

} // namespace

class TestShelfSaveCrash final : public QObject {
    Q_OBJECT

private slots:
    void killDuringSave_data();
    void killDuringSave();
};

void TestShelfSaveCrash::killDuringSave_data() {
    // -1: the moment the next write starts to touch the folder.
    QTest::addColumn<int>("delayMs");
    // The rows are alike, but the kill lands at a slightly different point of the write each time.
    for (int round = 1; round <= 4; ++round)
        QTest::addRow("as a write starts, %d", round) << -1;
    for (const int ms : {0, 11, 67})
        QTest::addRow("%d ms after the first save", ms) << ms;
}

void TestShelfSaveCrash::killDuringSave() {
    QFETCH(int, delayMs);
    QProcess writer;
    writer.start(QStringLiteral(SHELF_SAVE_WRITER), {});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
    if (delayMs >= 0) {
        QThread::msleep(ulong(delayMs));
    } else {
        // Taken after "ready", so only a later change ends the wait.
        const QString before = storageState();
        QElapsedTimer waited;
        waited.start();
        // Spins without sleeping, because a pause could miss the short time a write takes. After
        // 60 seconds the kill goes ahead regardless.
        while (storageState() == before && waited.elapsed() < 60000) {
        }
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    // Shows that the signal ended the writer and that it had not already exited by itself.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    QFile file(AppPaths::applicationSupport() + QStringLiteral("/shelves.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = document.array();
    // The counts are the same whichever save survived: 25 shelves of 400 files, 10,000 in all. A
    // list cut short would fail to parse or fall short here.
    QCOMPARE(array.size(), 25);
    for (const QJsonValue& value : array) {
        const auto shelf = Shelf::fromJson(value);
        QVERIFY(shelf);
        QCOMPARE(shelf->files.size(), 400);
    }
    for (const char* name : {"openShelves.json", "hidden-shelf-ids.json"}) {
        QFile ids(AppPaths::applicationSupport() + u'/' + QLatin1String(name));
        QVERIFY2(ids.open(QIODevice::ReadOnly), name);
        const QJsonDocument stored = QJsonDocument::fromJson(ids.readAll(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && stored.isArray() && !stored.array().isEmpty(),
                 name);
        // An entry that is not text becomes an empty string, which gives a null id and fails too.
        for (const QJsonValue& id : stored.array())
            QVERIFY2(!QUuid::fromString(id.toString()).isNull(), name);
    }
    QFile defaults(AppPaths::defaultsFile());
    QVERIFY(defaults.open(QIODevice::ReadOnly));
    const QJsonDocument settings = QJsonDocument::fromJson(defaults.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Only the type is checked, since the value depends on how far the writer got.
    QVERIFY(settings.object().value(QLatin1String("round")).isString());
}

QTEST_GUILESS_MAIN(TestShelfSaveCrash)
#include "tst_shelfsavecrash.moc"
