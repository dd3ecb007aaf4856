#include "model/ShelfFile.h"
#include "platform/Bookmark.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestShelfFile final : public QObject {
    Q_OBJECT

private slots:
    void resolvedURL();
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
