// Bookmarks: the same file is found again, also after a rename in its folder, and never another file
// that took its place.
#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {
// True only if the file was opened and all of the content was accepted. The QFile is closed when
// the function returns, so the content is in the file before the caller goes on.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The blob as a file system that numbers its device anew at each mount would leave it, with the birth
// time kept or dropped.
struct StoredFields {
    // The members stand in the order in which the blob stores them, and readFields and writeFields
    // both rely on that order. The magic takes the first four bytes, so the version is the byte at
    // index 4.
    quint32 magic = 0;
    quint8 version = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSec = 0;
    quint32 birthNsec = 0;
    QByteArray path;
};

StoredFields readFields(const QByteArray& data) {
    QDataStream in(data);
    // The stream version is fixed on both sides, so the encoding does not change with the Qt the
    // test is built with.
    in.setVersion(QDataStream::Qt_6_0);
    StoredFields f;
    in >> f.magic >> f.version >> f.device >> f.inode >> f.birthSec >> f.birthNsec >> f.path;
    return f;
}

// The reverse of readFields: fields that were read and not changed give a blob with the same
// content, so a test can alter one field and leave the rest as create() wrote it.
QByteArray writeFields(const StoredFields& f) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << f.magic << f.version << f.device << f.inode << f.birthSec << f.birthNsec << f.path;
    return data;
}
} // namespace

class TestBookmark final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Each test and each row starts in an empty folder. The assignment also deletes the
        // previous temporary folder with everything in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void resolvesTheSameFile() {
        const QString path = m_dir->filePath(QStringLiteral("Report Q3 \u00e9.pdf"));
        QVERIFY(writeFile(path, "one"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        // Opening for writing empties the existing file but keeps its inode, so this is still the
        // same file. A bookmark stands for the file's identity and not for its content.
        QVERIFY(writeFile(path, "changed content, same file"));
        const auto resolved = Bookmark::resolve(*data);
        QVERIFY(resolved);
        QCOMPARE(resolved->path, path);
        QVERIFY(!resolved->stale);
    }

    void aRenamedFileIsFoundUnderItsNewName() {
        const QString path = m_dir->filePath(QStringLiteral("draft.txt"));
        QVERIFY(writeFile(path, "text"));
        // A second file in the folder makes sure the search picks the right one by identity and
        // does not simply take whatever is there.
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("other.txt")), "other"));
        const auto data = Bookmark::create(path);
        QVERIFY(data);
        const QString renamed = m_dir->filePath(QStringLiteral("final.txt"));
        QVERIFY(QFile::rename(path, renamed));
        const auto resolved = Bookmark::resolve(*data);
        QVERIFY(resolved);
        QCOMPARE(resolved->path, renamed);
        // stale tells the caller that the file was found, but under another path than the stored
        // one.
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
        // A bookmark needs an existing file: for a path with nothing there, create() gives no
        // value.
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
            // rename() of the C library replaces an existing target, which QFile::rename refuses
            // to do. The path then leads to a file that was created separately while the original
            // still existed, so its inode differs.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        }
        // The path matches in both rows, and in the first the inode may match too, so neither of
        // them can be enough to accept the file.
        QVERIFY(!Bookmark::resolve(*data));
    }

    void aRenumberedDeviceKeepsTheFile_data() {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("birthStored");
        QTest::addColumn<bool>("found");
        QTest::newRow("same path") << false << true << true;
        QTest::newRow("renamed within its folder") << true << true << true;
        // Without a birth time an inode on another device proves nothing.
        QTest::newRow("same path, no birth time") << false << false << false;
        QTest::newRow("renamed, no birth time") << true << false << false;
    }
    void aRenumberedDeviceKeepsTheFile() {
        QFETCH(bool, renamed);
        QFETCH(bool, birthStored);
        QFETCH(bool, found);
        const QString path = m_dir->filePath(QStringLiteral("screenshots"));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("neighbour.txt")), "n"));
        StoredFields fields = readFields(*Bookmark::create(path));
        // Both parts being zero means that no birth time was recorded. The rows are about what the
        // birth time proves, so they can't be tested on such a file system.
        if (fields.birthSec == 0 && fields.birthNsec == 0)
            QSKIP("this file system keeps no birth times");
        // An exclusive or with a value other than zero changes the number whatever it was, so the
        // stored device can't equal the real one.
        fields.device ^= 0x2a;
        if (!birthStored) {
            fields.birthSec = 0;
            fields.birthNsec = 0;
        }
        QString expected = path;
        if (renamed) {
            expected = m_dir->filePath(QStringLiteral("Screenshots 2026"));
            QVERIFY(QFile::rename(path, expected));
        }
        const auto resolved = Bookmark::resolve(writeFields(fields));
        QCOMPARE(bool(resolved), found);
        if (found) {
            QCOMPARE(resolved->path, expected);
            // The changed device number alone does not make the bookmark stale; a changed path
            // does.
            QCOMPARE(resolved->stale, renamed);
        }
    }

    // One resolver reads a folder once, however many of the files that left it are looked for.
    void aResolverScansEachFolderOnce() {
        QStringList scanned;
        Bookmark::setFolderScanObserver([&](const QString& folder) { scanned.append(folder); });
        // The observer holds a reference to scanned. The guard is declared after that list and so
        // runs before it is destroyed, also when a check fails.
        const auto stopObserving = qScopeGuard([] { Bookmark::setFolderScanObserver({}); });
        QList<QByteArray> bookmarks;
        QStringList renamed;
        for (int i = 0; i < 20; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("f%1.txt").arg(i));
            QVERIFY(writeFile(path, "x"));
            bookmarks.append(*Bookmark::create(path));
            renamed.append(m_dir->filePath(QStringLiteral("g%1.txt").arg(i)));
            // With the stored path empty, the file can be found only by searching its folder, so
            // each of the 20 bookmarks needs the folder's content.
            QVERIFY(QFile::rename(path, renamed.last()));
        }
        // One Resolver serves all the bookmarks and keeps what it read of the folder. The 20
        // lookups therefore leave a single entry in scanned.
        Bookmark::Resolver resolver;
        for (int i = 0; i < bookmarks.size(); ++i)
            QCOMPARE(resolver.resolve(bookmarks[i])->path, renamed[i]);
        QCOMPARE(scanned, QStringList{m_dir->path()});
    }

    void garbageAndTruncatedBlobsFail() {
        const QString path = m_dir->filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeFile(path, "x"));
        const QByteArray data = *Bookmark::create(path);
        QVERIFY(!Bookmark::resolve(QByteArray()));
        QVERIFY(!Bookmark::resolve(QByteArray("not a bookmark at all")));
        QVERIFY(!Bookmark::resolve(QByteArray(data.size(), '\0')));
        // Cuts the blob at each length from 0 to one byte short of the whole, so a cut inside a
        // field and one between two fields are both covered. The message names the length that was
        // wrongly accepted.
        for (qsizetype n = 0; n < data.size(); ++n)
            QVERIFY2(!Bookmark::resolve(data.left(n)), qPrintable(QString::number(n)));
        // A surplus byte at the end is refused too: the blob must end where its last field ends.
        QVERIFY(!Bookmark::resolve(data + QByteArray("x")));
        QByteArray otherVersion = data;
        // Index 4 is the version, right behind the four bytes of the magic. The other bytes stay
        // valid, so the refusal comes from the version alone.
        otherVersion[4] = char(99);
        QVERIFY(!Bookmark::resolve(otherVersion));
        QVERIFY(Bookmark::resolve(data)); // the intact one still works
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
