#include "FolderScanWatch.h"

#include "model/ShelfFile.h"
#include "platform/Bookmark.h"
#include "platform/DetachedWork.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

class TestShelfFile final : public QObject {
    Q_OBJECT

private slots:
    void resolvedURL();
    void manyMovedFilesReadTheirFolderOnce();
    void lookupInTheBackground_data();
    void lookupInTheBackground();
    void equality();
};

void TestShelfFile::resolvedURL() {
    QTemporaryDir dir;
    const QString before = dir.filePath("before.txt");
    QFile f(before);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    ShelfFile file{QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt, std::nullopt};
    QCOMPARE(file.resolvedURL(), file.url);

    file.bookmarkData = Bookmark::create(before);
    QVERIFY(QFile::rename(before, dir.filePath("after.txt")));
    QCOMPARE(file.resolvedURL(), QUrl::fromLocalFile(dir.filePath("after.txt"))); // renamed in its folder
    QCOMPARE(file.url, QUrl::fromLocalFile(before));                              // the record is unchanged

    QVERIFY(QFile::remove(dir.filePath("after.txt")));
    QCOMPARE(file.resolvedURL(), file.url);
    file.bookmarkData = QByteArray("garbage");
    QCOMPARE(file.resolvedURL(), file.url);
}

// Files renamed while the program was closed: resolving them together reads their folder once, where
// resolving them one by one read it once per file.
void TestShelfFile::manyMovedFilesReadTheirFolderOnce() {
    QTemporaryDir dir;
    QList<ShelfFile> files;
    QList<QUrl> expected;
    for (int i = 0; i < 200; ++i) {
        const QString before = dir.filePath(QStringLiteral("before-%1.txt").arg(i));
        QFile f(before);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        files.append(
            {QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt, Bookmark::create(before)});
        const QString after = dir.filePath(QStringLiteral("after-%1.txt").arg(i));
        QVERIFY(QFile::rename(before, after));
        expected.append(QUrl::fromLocalFile(after));
    }
    // One that never moved and one without a bookmark keep their places in the answer.
    const QString still = dir.filePath(QStringLiteral("still.txt"));
    QFile f(still);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    files.insert(1, {QUuid::createUuid(), QUrl::fromLocalFile(still), std::nullopt, Bookmark::create(still)});
    expected.insert(1, QUrl::fromLocalFile(still));
    files.append(
        {QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/gone.txt")), std::nullopt, std::nullopt});
    expected.append(QUrl::fromLocalFile(QStringLiteral("/gone.txt")));

    int scans = 0;
    Bookmark::setFolderScanObserver([&scans](const QString&) { ++scans; });
    const QList<QUrl> resolved = ShelfFile::resolvedURLs(files);
    Bookmark::setFolderScanObserver({});
    QCOMPARE(resolved, expected);
    QCOMPARE(scans, 1);
}

// A batch looked up for a tool or a favourite: off the main thread, which goes on turning meanwhile. It
// stops, and answers nothing, once its receiver is gone or the program quits.
void TestShelfFile::lookupInTheBackground_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("answered") << "none";
    QTest::newRow("receiver gone") << "receiver";
    QTest::newRow("program quits") << "quit";
}

void TestShelfFile::lookupInTheBackground() {
    QFETCH(QString, end);
    QTemporaryDir dir;
    // Each in a folder of its own, so that every file costs a scan of its own.
    const QList<ShelfFile> files = makeMovedFiles(dir.path(), 30, QStringLiteral("f"), true);
    const QList<QUrl> expected = ShelfFile::resolvedURLs(files);
    QCOMPARE(expected.constLast().fileName(), QStringLiteral("moved-f29.txt"));
    auto receiver = std::make_unique<QObject>();
    std::optional<QList<QUrl>> answer;
    FolderScanWatch watch;
    if (end != u"none")
        watch.hold();
    ShelfFile::resolveURLsInBackground(files, receiver.get(), [&answer](const QList<QUrl>& urls) {
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        answer = urls;
    });
    if (end == u"none") {
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        QCOMPARE(watch.scans(), 30);
        QCOMPARE(watch.scansOnMainThread(), 0);
        QCOMPARE(watch.ticksDuringScans(), 30);
        return;
    }
    QTRY_VERIFY(watch.holding());
    if (end == u"receiver") {
        receiver.reset();
    } else {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec(); // ends with aboutToQuit
    }
    watch.release();
    QTRY_COMPARE(DetachedWork::running(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!answer);
    QCOMPARE(watch.scans(), 1);
    QCOMPARE(watch.scansOnMainThread(), 0);
}

void TestShelfFile::equality() {
    const ShelfFile a{QUuid::createUuid(), QUrl::fromLocalFile("/a"), std::nullopt, QByteArray("one")};
    ShelfFile b = a;
    b.bookmarkData = QByteArray("two");
    b.sourceURL = QUrl::fromLocalFile("/elsewhere");
    QVERIFY(a == b);
    b.url = QUrl::fromLocalFile("/b");
    QVERIFY(!(a == b));
}

QTEST_GUILESS_MAIN(TestShelfFile)
#include "tst_shelffile.moc"
