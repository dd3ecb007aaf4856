#include "model/ShelfFile.h"
#include "platform/Bookmark.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestShelfFile final : public QObject {
    Q_OBJECT

private slots:
    void resolvedURL();
    void manyMovedFilesReadTheirFolderOnce();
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
