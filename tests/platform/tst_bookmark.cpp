// Bookmarks: the same file is found again, also after a rename in its folder, and never another file
// that took its place.
#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

class TestBookmark final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void resolvesTheSameFile() {
        const QString path = m_dir->filePath(QStringLiteral("Report Q3 \u00e9.pdf"));
        QVERIFY(writeFile(path, "one"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        QVERIFY(writeFile(path, "changed content, same file"));
        const auto resolved = Bookmark::resolve(*data);
        QVERIFY(resolved);
        QCOMPARE(resolved->path, path);
        QVERIFY(!resolved->stale);
    }

    void aRenamedFileIsFoundUnderItsNewName() {
        const QString path = m_dir->filePath(QStringLiteral("draft.txt"));
        QVERIFY(writeFile(path, "text"));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("other.txt")), "other"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        const QString renamed = m_dir->filePath(QStringLiteral("final.txt"));
        QVERIFY(QFile::rename(path, renamed));
        const auto resolved = Bookmark::resolve(*data);
        QVERIFY(resolved);
        QCOMPARE(resolved->path, renamed);
        QVERIFY(resolved->stale);
    }

    void aFolderCanBeBookmarked() {
        const QString folder = m_dir->filePath(QStringLiteral("Output"));
        QVERIFY(QDir().mkpath(folder));
        const auto data = Bookmark::create(folder);
        QVERIFY(data);
        QCOMPARE(Bookmark::resolve(*data)->path, folder);
    }

    void aDeletedFileFails() {
        const QString path = m_dir->filePath(QStringLiteral("gone.txt"));
        QVERIFY(writeFile(path, "x"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        QVERIFY(QFile::remove(path));
        QVERIFY(!Bookmark::resolve(*data));
        QVERIFY(!Bookmark::create(path));
    }

    void aFileReplacedAtTheSamePathFails_data() {
        QTest::addColumn<bool>("deleteFirst");
        // Deleting first lets the file system hand the freed inode number to the new file.
        QTest::newRow("deleted, then created again") << true;
        QTest::newRow("another file renamed over it") << false;
    }
    void aFileReplacedAtTheSamePathFails() {
        QFETCH(bool, deleteFirst);
        const QString path = m_dir->filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(path, "original"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        if (deleteFirst) {
            QVERIFY(QFile::remove(path));
            QVERIFY(writeFile(path, "impostor"));
        } else {
            const QString other = m_dir->filePath(QStringLiteral("incoming.jpg"));
            QVERIFY(writeFile(other, "impostor"));
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        }
        QVERIFY(!Bookmark::resolve(*data));
    }

    void garbageAndTruncatedBlobsFail() {
        const QString path = m_dir->filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeFile(path, "x"));
        const QByteArray data = *Bookmark::create(path);
        QVERIFY(!Bookmark::resolve(QByteArray()));
        QVERIFY(!Bookmark::resolve(QByteArray("not a bookmark at all")));
        QVERIFY(!Bookmark::resolve(QByteArray(data.size(), '\0')));
        for (qsizetype n = 0; n < data.size(); ++n)
            QVERIFY2(!Bookmark::resolve(data.left(n)), qPrintable(QString::number(n)));
        QVERIFY(!Bookmark::resolve(data + QByteArray("x")));
        QByteArray otherVersion = data;
        otherVersion[4] = char(99);
        QVERIFY(!Bookmark::resolve(otherVersion));
        QVERIFY(Bookmark::resolve(data)); // the intact one still works
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
