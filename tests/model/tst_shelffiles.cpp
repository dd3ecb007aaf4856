/*
 * Tests how ShelfManager adds, skips, limits, saves, removes, moves and deletes the files of a
 * shelf. A test builds its shelves, hands them over with setShelves, makes real files in a
 * temporary folder where it needs them, then acts on the manager and reads the shelf back.
 * addFiles returns before its records are on the shelf: pool threads make the bookmarks and the
 * records arrive in batches through the event loop, so a test calls settle() before it looks at
 * the list. cleanup() settles too, before the environment goes, so that no worker runs on into the
 * next test.
 */
#include "ModelTestEnvironment.h"

#include "model/ShelfFileIndex.h"
#include "platform/Bookmark.h"
#include "platform/StoredFileWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <optional>

namespace {

using Env = ModelTestEnvironment;

// Makes the folders above the file first, since opening a file does not create them. An existing
// file is emptied, and the path comes back so that calls can be nested.
QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // QVERIFY returns from a void function and cannot be used in one that returns a path, so a
    // file that cannot be made ends the whole run here.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

// Keeps order and repeats, which the duplicate and limit tests rely on.
QList<QUrl> urlsOf(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    return urls;
}

QList<QUrl> fileURLs(const Shelf& shelf) {
    QList<QUrl> urls;
    for (const ShelfFile& f : shelf.files)
        urls.append(f.url);
    return urls;
}

// Lets the bookmarking finish and every batch arrive.
void settle() {
    // The workers must end first: what they post is then already queued when the turns below
    // begin. The largest settled add here has 150 files and comes in three batches, so 200 turns
    // leave ample room.
    QThreadPool::globalInstance()->waitForDone();
    // One batch per turn of the event loop.
    for (int turn = 0; turn < 200; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

// The class has Q_OBJECT inside a .cpp file, so the .moc file must be included at the end. Qt Test
// runs the private slots as tests, with init() and cleanup() around each one and around each row
// of a _data function.
class TestShelfFiles final : public QObject {
    Q_OBJECT

private:
    // Optional so that it can be built anew for each test and torn down at a chosen moment, after
    // the workers are done.
    std::optional<Env> m_env;
    // Lives as long as the test object, so files stay from one test to the next. The tests use
    // different name prefixes to keep apart; not-there.txt must not be made by any of them.
    QTemporaryDir m_dir;

    // Numbers are padded to three digits, so sorting by path gives the order of creation: "dup"
    // and 2 make dup-000.txt and dup-001.txt. The prefix may name a folder as well, as
    // "Downloads/f" does.
    QStringList makeFiles(const QString& prefix, int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths.append(
                touch(m_dir.filePath(QStringLiteral("%1-%2.txt").arg(prefix).arg(i, 3, 10, QChar(u'0')))));
        return paths;
    }

private slots:
    void init() { m_env.emplace(); }
    void cleanup() {
        // By now the test's own manager is gone; batches still queued are delivered to nobody
        // before the environment is reset.
        settle();
        m_env.reset();
    }

    void knownFilesAddNothing();
    void addAppendsToTheListInPlace();
    void candidatesAreFoundInTheListInPlace();
    void duplicatesWithinAndAcrossCalls();
    void staleURLWithResolvingBookmark();
    void addReadsOnlyWhatMayBeTheAddedFiles();
    void limit_data();
    void limit();
    void batchesOf64();
    void fileWithoutBookmark();
    void shelfDeletedWhileBookmarking();
    void managerGoneWhileBookmarking();
    void filesBeingAddedAreSavedAtTheEnd_data();
    void filesBeingAddedAreSavedAtTheEnd();
    void removedFilesMayBeAddedAgain_data();
    void removedFilesMayBeAddedAgain();
    void moveFiles();
    void deleteOwnedFileCopy_data();
    void deleteOwnedFileCopy();
};

// The record on the shelf has no bookmark, so the match must come from its URL alone.
void TestShelfFiles::knownFilesAddNothing() {
    ShelfManager manager;
    Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    const QString path = touch(m_dir.filePath(QStringLiteral("known.txt")));
    shelf.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
    manager.setShelves({shelf});
    // The spy starts after setShelves, so a change signalled by that call is not counted.
    QSignalSpy changed(&manager, &ShelfManager::shelvesChanged);

    manager.addFiles({QUrl::fromLocalFile(path)}, shelf.id);
    // Checked before settle(): a file known by its URL should not even start a worker.
    QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    manager.addFiles({QUrl::fromLocalFile(path)}, QUuid::createUuid()); // no such shelf
    settle();
    QCOMPARE(changed.size(), 0);
}

// A file added to a long shelf goes to the end of its list where it is: the list is not copied whole for
// each add.
void TestShelfFiles::addAppendsToTheListInPlace() {
    ShelfManager manager;
    // The shelf is built inside a lambda so that the test's own copy is gone before the adds.
    // QList shares its buffer between copies, and a second owner would force the next append to
    // copy the list, which is what the test must be able to rule out.
    const QUuid id = [&manager] {
        Shelf shelf = Env::makeShelf(QStringLiteral("Long"));
        for (int i = 0; i < 1000; ++i)
            shelf.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.txt").arg(i)),
                                         std::nullopt, std::nullopt});
        manager.setShelves({shelf});
        return shelf.id;
    }();
    // Gets the save caused by setShelves out of the way, so that each add below starts with
    // nothing pending.
    manager.flushPendingSave();
    const QStringList paths = makeFiles(QStringLiteral("in-place"), 3);
    // Adds one file, lets it arrive and be saved, then returns the address of the list's buffer.
    // constData() reads it without detaching.
    const auto add = [&](const QString& path) {
        manager.addFiles({QUrl::fromLocalFile(path)}, id);
        settle();
        manager.flushPendingSave();
        return manager.shelves().first().files.constData();
    };
    // The address after the first add is not compared: appending to 1,000 records may need a
    // larger buffer. That growth leaves spare room, so the second and third add must find the same
    // one.
    add(paths[0]);
    const ShelfFile* const list = add(paths[1]);
    QCOMPARE(add(paths[2]), list);
    QCOMPARE(manager.shelves().first().files.size(), 1003);
    QCOMPARE(manager.shelves().first().files.last().url, QUrl::fromLocalFile(paths[2]));
}

// An add's worker looks for the files that may be the added ones in the shelf's list as it is, without a
// copy of it.
void TestShelfFiles::candidatesAreFoundInTheListInPlace() {
    // Three files of one folder, each with its own bookmark, so that the folder alone cannot tell
    // them apart.
    QList<ShelfFile> files;
    for (const QString& path : makeFiles(QStringLiteral("candidate"), 3))
        files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
    ShelfFileIndex::Candidates candidates(files);
    // The bookmark of the second file must lead to index 1 and no other.
    QCOMPARE(candidates.of(*files.at(1).bookmarkData), QList<qsizetype>{1});
    // Compares addresses, not contents, because a copied record would be equal too. at() and
    // constData() are used as they do not detach the list and so do not move it.
    QCOMPARE(&candidates.file(1), files.constData() + 1);
}

void TestShelfFiles::duplicatesWithinAndAcrossCalls() {
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager.setShelves({shelf});
    const QStringList paths = makeFiles(QStringLiteral("dup"), 2);
    // One path is given twice in the same call, the other once in each call. No turn of the event
    // loop runs in between, so the second call cannot find paths[1] on the shelf and must know
    // that it is on its way.
    manager.addFiles(urlsOf({paths[0], paths[0], paths[1]}), shelf.id);
    manager.addFiles(urlsOf({paths[1]}), shelf.id); // before the first call's records arrive
    settle();
    // The two calls' batches may arrive in either order.
    QList<QUrl> added = fileURLs(*manager.shelf(shelf.id));
    std::sort(added.begin(), added.end(), [](const QUrl& x, const QUrl& y) { return x.path() < y.path(); });
    QCOMPARE(added, urlsOf(paths));
    // The records are references: a new id, the URL as given, a bookmark, no source.
    const ShelfFile first = manager.shelf(shelf.id)->files[0];
    QVERIFY(!first.id.isNull());
    QVERIFY(first.bookmarkData);
    QVERIFY(!first.sourceURL);
    // An empty storage folder shows that the files were referenced and not copied. entryList() is
    // empty as well if the folder does not exist.
    QCOMPARE(QDir(Shelf::storageFolderPath(shelf.id)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

// The shelf lists before.txt, but the file is now after.txt. The two URLs differ, so only the
// bookmark can show that the file is already there, and the list must stay at one.
void TestShelfFiles::staleURLWithResolvingBookmark() {
    ShelfManager manager;
    Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    const QString before = touch(m_dir.filePath(QStringLiteral("before.txt")));
    // The bookmark has to be made while the file still has its old name; the rename comes
    // afterwards.
    shelf.files.append(
        ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt, Bookmark::create(before)});
    manager.setShelves({shelf});
    const QString after = m_dir.filePath(QStringLiteral("after.txt"));
    QVERIFY(QFile::rename(before, after));

    manager.addFiles({QUrl::fromLocalFile(after)}, shelf.id);
    settle();
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 1);
}

// Files moved away from their folder, which then filled up again, and files renamed in theirs: an add
// reads the disk only for the shelf's files that may be the ones it adds, each old folder once, and never
// on the main thread.
void TestShelfFiles::addReadsOnlyWhatMayBeTheAddedFiles() {
    ShelfManager manager;
    Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    const QString pictures = m_dir.filePath(QStringLiteral("Pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QStringList renamed;
    QStringList movedAway;
    for (const QString& path :
         makeFiles(QStringLiteral("Downloads/f"), 40) + makeFiles(QStringLiteral("Desktop/f"), 30)) {
        // Recorded under the old path, then moved: the 40 Downloads files go to Pictures, the 30
        // Desktop files get a new name in the same folder. All 70 URLs on the shelf are stale
        // after the loop.
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
        const QFileInfo info(path);
        const bool moveAway = info.path().endsWith(QLatin1String("Downloads"));
        const QString to = (moveAway ? pictures : info.path()) + QStringLiteral("/moved-") + info.fileName();
        QVERIFY(QFile::rename(path, to));
        (moveAway ? movedAway : renamed).append(to);
    }
    // The old Downloads URLs now exist again but name different files, so a check that only asks
    // whether the path exists would be misled.
    makeFiles(QStringLiteral("Downloads/f"), 40); // other files under the old names
    manager.setShelves({shelf});

    // The observer is called from pool threads, so what it records is guarded.
    QMutex mutex;
    QStringList scans;
    bool scannedOnMainThread = false;
    QThread* const mainThread = QThread::currentThread();
    Bookmark::setFolderScanObserver([&](const QString& folder) {
        const QMutexLocker lock(&mutex);
        scans.append(QFileInfo(folder).fileName());
        scannedOnMainThread = scannedOnMainThread || QThread::currentThread() == mainThread;
    });
    // The observer holds references to the locals above. The guard is declared after them and so
    // runs before they are destroyed, also when a failed check returns early; it waits for the
    // workers first, as one of them might still be calling the observer.
    const auto stopObserving = qScopeGuard([] {
        QThreadPool::globalInstance()->waitForDone();
        Bookmark::setFolderScanObserver({});
    });
    const QString added = touch(m_dir.filePath(QStringLiteral("new.txt")));
    // addFiles returns how many files it took for adding. This one is unrelated to the 70 on the
    // shelf, so no folder is read and the list grows to 71.
    QCOMPARE(manager.addFiles({QUrl::fromLocalFile(added)}, shelf.id), 1);
    settle();
    QCOMPARE(scans, QStringList());
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 71);
    QCOMPARE(manager.shelf(shelf.id)->files.last().url, QUrl::fromLocalFile(added));

    // A renamed file is found on the shelf under its new name by reading its folder once; after that the
    // name is known without reading the disk.
    manager.addFiles({QUrl::fromLocalFile(renamed.first())}, shelf.id);
    settle();
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 71);
    QCOMPARE(scans, QStringList{QStringLiteral("Desktop")});
    // Returns 0 at once: the add before has taught the manager the new name.
    QCOMPARE(manager.addFiles({QUrl::fromLocalFile(renamed.first())}, shelf.id), 0);

    // Files that left their folder no longer resolve: they are added under their new names, their old
    // folder read once for all of them.
    QCOMPARE(manager.addFiles(urlsOf(movedAway), shelf.id), 40);
    settle();
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 111);
    QCOMPARE(scans, (QStringList{QStringLiteral("Desktop"), QStringLiteral("Downloads")}));
    QVERIFY(!scannedOnMainThread);
}

// Four files are offered in each row; "added" says how many of them may land. With a limit of 5
// and 3 files present, two fit.
void TestShelfFiles::limit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("added");
    QTest::newRow("room for two of four") << 5 << 3 << 2;
    QTest::newRow("full") << 5 << 5 << 0;
    QTest::newRow("zero is no limit") << 0 << 3 << 4;
    QTest::newRow("negative is no limit") << -1 << 3 << 4;
}

void TestShelfFiles::limit() {
    QFETCH(int, limit);
    QFETCH(int, existing);
    QFETCH(int, added);
    // Zero and negative values go in as they are, to be treated as no limit when files are added.
    m_env->settings().setMaxFilesPerShelf(limit);
    ShelfManager manager;
    Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    for (const QString& p : makeFiles(QStringLiteral("old"), existing))
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(p), std::nullopt, std::nullopt});
    manager.setShelves({shelf});
    const QStringList fresh = makeFiles(QStringLiteral("new"), 4);
    manager.addFiles(urlsOf(fresh), shelf.id);
    settle();
    // Skips the files that were there before, leaving the new ones. They must be the first ones
    // offered, in their order; for the full shelf both sides are empty.
    const QList<QUrl> urls = fileURLs(*manager.shelf(shelf.id));
    QCOMPARE(urls.mid(existing), urlsOf(fresh.mid(0, added)));
}

void TestShelfFiles::batchesOf64() {
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager.setShelves({shelf});
    // Takes down the length of the list at each change signal, so it shows the size of every
    // batch: 150 files make 64, 64 and 22, seen as 64, 128 and 150. The connection comes after
    // setShelves, whose signal would add an entry.
    QList<int> counts;
    connect(&manager, &ShelfManager::shelvesChanged, this,
            [&] { counts.append(int(manager.shelf(shelf.id)->files.size())); });
    const QStringList paths = makeFiles(QStringLiteral("batch"), 150);
    manager.addFiles(urlsOf(paths), shelf.id);
    QVERIFY(counts.isEmpty()); // nothing arrives during the call
    settle();
    QCOMPARE(counts, (QList<int>{64, 128, 150}));
    QCOMPARE(fileURLs(*manager.shelf(shelf.id)), urlsOf(paths));
    // Saved through the debounced save.
    m_env->scheduler().advance(300);
    const QJsonArray stored = QJsonDocument::fromJson(Env::read(QStringLiteral("shelves.json"))).array();
    QCOMPARE(stored[0].toObject().value(QLatin1String("files")).toArray().size(), 150);
}

// A file that does not exist cannot be bookmarked, yet it is added with its URL alone rather than
// dropped.
void TestShelfFiles::fileWithoutBookmark() {
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager.setShelves({shelf});
    const QUrl missing = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("not-there.txt")));
    manager.addFiles({missing}, shelf.id);
    settle();
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 1);
    QCOMPARE(manager.shelf(shelf.id)->files[0].url, missing);
    QVERIFY(!manager.shelf(shelf.id)->files[0].bookmarkData);
}

void TestShelfFiles::shelfDeletedWhileBookmarking() {
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    const Shelf other = Env::makeShelf(QStringLiteral("Other"));
    manager.setShelves({shelf, other});
    // The shelf goes while its 150 records are still on their way. They must neither bring it back
    // nor land on the other shelf, which is why a second one is there.
    manager.addFiles(urlsOf(makeFiles(QStringLiteral("late"), 150)), shelf.id);
    manager.deleteShelf(shelf);
    m_env->scheduler().advance(50);
    settle();
    QCOMPARE(manager.shelves().size(), 1);
    QVERIFY(manager.shelves()[0].files.isEmpty());
}

void TestShelfFiles::managerGoneWhileBookmarking() {
    // Held by pointer so that it can be destroyed in the middle of the test, before the event loop
    // has delivered anything.
    auto manager = std::make_unique<ShelfManager>();
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager->setShelves({shelf});
    manager->addFiles(urlsOf(makeFiles(QStringLiteral("orphan"), 150)), shelf.id);
    manager.reset();
    settle(); // the batches find no manager and are dropped
    QVERIFY(!ShelfManager::shared());
}

// The two ways to end: prepareToQuit() with the manager still alive, or its destruction alone.
void TestShelfFiles::filesBeingAddedAreSavedAtTheEnd_data() {
    QTest::addColumn<bool>("quit");
    QTest::newRow("the program quits") << true;
    QTest::newRow("the manager goes") << false;
}

// Files taken for adding were acknowledged to whoever sent them: however the program ends right after,
// the stored list holds them all, in order, with no turn of the event loop in between.
void TestShelfFiles::filesBeingAddedAreSavedAtTheEnd() {
    QFETCH(bool, quit);
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    const QStringList first = makeFiles(QStringLiteral("end-a"), 300);
    const QStringList second = makeFiles(QStringLiteral("end-b"), 70);
    {
        auto manager = std::make_unique<ShelfManager>();
        manager->setShelves({shelf});
        // 300 and 70 files are taken in two calls, and settle() is left out on purpose: the ending
        // itself must put the 370 records into the list.
        QCOMPARE(manager->addFiles(urlsOf(first), shelf.id), 300);
        QCOMPARE(manager->addFiles(urlsOf(second), shelf.id), 70);
        if (quit) {
            manager->prepareToQuit();
            QCOMPARE(manager->shelf(shelf.id)->files.size(), 370);
        } else {
            manager.reset();
        }
    }
    // The manager hands its list to the shared writer; flush() makes sure it is on disk before it
    // is read back.
    StoredFileWriter::shared().flush();
    const QJsonArray stored = QJsonDocument::fromJson(Env::read(QStringLiteral("shelves.json"))).array();
    QCOMPARE(stored.size(), 1);
    QStringList paths;
    for (const QJsonValue& file : stored[0].toObject().value(QLatin1String("files")).toArray())
        paths.append(QUrl(file.toObject().value(QLatin1String("url")).toString()).toLocalFile());
    // Call order must hold here, although batches of two calls may otherwise arrive in either
    // order.
    QCOMPARE(paths, first + second);
}

// The positions in each row rise, since the re-added files are matched with them one by one at the
// end.
void TestShelfFiles::removedFilesMayBeAddedAgain_data() {
    QTest::addColumn<QList<int>>("removed"); // of the three files added
    QTest::addColumn<bool>("otherFile");     // an id the shelf does not have is named too
    QTest::newRow("one") << QList<int>{1} << false;
    QTest::newRow("two") << QList<int>{0, 2} << false;
    QTest::newRow("all") << QList<int>{0, 1, 2} << false;
    QTest::newRow("one and an unknown id") << QList<int>{2} << true;
    QTest::newRow("only an unknown id") << QList<int>{} << true;
}

// Files taken off the shelf are no longer known to the "already on the shelf" check, whatever is left.
void TestShelfFiles::removedFilesMayBeAddedAgain() {
    QFETCH(QList<int>, removed);
    QFETCH(bool, otherFile);
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager.setShelves({shelf});
    const QStringList paths = makeFiles(QStringLiteral("again"), 3);
    QCOMPARE(manager.addFiles(urlsOf(paths), shelf.id), 3);
    settle();
    const QList<ShelfFile> added = manager.shelf(shelf.id)->files;
    QCOMPARE(added.size(), 3);

    QSet<QUuid> ids;
    for (int at : std::as_const(removed))
        ids.insert(added[at].id);
    if (otherFile)
        ids.insert(QUuid::createUuid());
    QSignalSpy changed(&manager, &ShelfManager::shelvesChanged);
    // True even in the row that names only an unknown id: the result tells that the shelf exists,
    // not that a file went. An unknown shelf gives false.
    QVERIFY(manager.removeFiles(shelf.id, ids));
    QVERIFY(!manager.removeFiles(QUuid::createUuid(), ids));
    // One signal for all removed files together, and none if nothing was taken off.
    QCOMPARE(changed.size(), removed.isEmpty() ? 0 : 1);
    QList<ShelfFile> left;
    for (int at = 0; at < 3; ++at) {
        if (!removed.contains(at))
            left.append(added[at]);
    }
    QCOMPARE(manager.shelf(shelf.id)->files, left);

    // Offers all three again; those still on the shelf are skipped, so the count equals the number
    // removed.
    QCOMPARE(manager.addFiles(urlsOf(paths), shelf.id), removed.size());
    settle();
    const QList<ShelfFile> after = manager.shelf(shelf.id)->files;
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.mid(0, left.size()), left);
    // Re-added files follow those that stayed. With 0 and 2 removed, file 1 is left at index 0,
    // then index 1 holds paths[0] and index 2 holds paths[2].
    for (qsizetype i = left.size(); i < 3; ++i)
        QCOMPARE(after[i].url, QUrl::fromLocalFile(paths[removed[i - left.size()]]));
}

void TestShelfFiles::moveFiles() {
    ShelfManager manager;
    Shelf source = Env::makeShelf(QStringLiteral("Source"));
    Shelf target = Env::makeShelf(QStringLiteral("Target"));
    // Nothing exists at these paths and the bookmark is a mere marker: moving must carry the
    // fields over unchanged. Each call makes a new id, so the two records of /x/b share only their
    // URL.
    const auto file = [](const QString& path) {
        return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), QUrl::fromLocalFile("/src"),
                         QByteArray("bm")};
    };
    const ShelfFile a = file(QStringLiteral("/x/a")), b = file(QStringLiteral("/x/b")),
                    c = file(QStringLiteral("/x/c"));
    source.files = {a, b, c};
    target.files = {file(QStringLiteral("/x/b"))}; // already knows b's URL
    manager.setShelves({source, target});
    // Lets the first save out and deletes its file, so that a shelves.json found later can only
    // come from moveFiles.
    m_env->scheduler().advance(300);
    StoredFileWriter::shared().flush();
    QFile::remove(Env::storageFile(QStringLiteral("shelves.json")));

    const ShelfFile stranger = file(QStringLiteral("/x/stranger"));
    // Three cases in one call: c moves, b leaves the source but is not doubled on the target, and
    // the stranger, which the source does not have, is ignored. The target ends with two files.
    manager.moveFiles({c, b, stranger}, source.id, target.id);
    QCOMPARE(manager.shelf(source.id)->files, QList<ShelfFile>{a});
    const QList<ShelfFile> moved = manager.shelf(target.id)->files;
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved[1], c);
    QCOMPARE(moved[1].sourceURL, c.sourceURL);
    QCOMPARE(moved[1].bookmarkData, c.bookmarkData);
    StoredFileWriter::shared().flush(); // handed over at once, not after the delay
    QVERIFY(QFileInfo::exists(Env::storageFile(QStringLiteral("shelves.json"))));

    // With an unknown target the file must stay where it is, or it would be on no shelf at all.
    manager.moveFiles({a}, source.id, QUuid::createUuid());
    QCOMPARE(manager.shelf(source.id)->files, QList<ShelfFile>{a});
}

void TestShelfFiles::deleteOwnedFileCopy_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<bool>("deleted");
    // Places: "shelf/…" inside the shelf's storage folder, "temp/…" in the private temporary folder,
    // "home/…" elsewhere.
    QTest::newRow("elsewhere, no source") << "home/a.txt" << false << false;
    // A source URL alone does not make a file an owned copy; its place counts as well.
    QTest::newRow("elsewhere, with source") << "home/a.txt" << true << false;
    QTest::newRow("in the shelf folder") << "shelf/a.txt" << false << true;
    // In the temporary folder the source decides: a file is deleted with one and kept without, as
    // the next row shows.
    QTest::newRow("temporary copy with source") << "temp/a.txt" << true << true;
    QTest::newRow("temporary file without source") << "temp/a.txt" << false << false;
    // The folder's name is the shelf folder's plus "-old", so comparing the start of the path
    // without a separator would wrongly match.
    QTest::newRow("sibling folder with a longer name") << "sibling/a.txt" << false << false;
    // Starts with the shelf folder as text, but the dots lead out above it.
    QTest::newRow("escaping with ..") << "shelf/../../../escaped.txt" << true << false;
    // The link made in the test points from the shelf folder to home, so the file really lies
    // outside.
    QTest::newRow("through a linked folder") << "shelf/link/a.txt" << true << false;
}

void TestShelfFiles::deleteOwnedFileCopy() {
    QFETCH(QString, where);
    QFETCH(bool, withSource);
    QFETCH(bool, deleted);
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("S"));
    manager.setShelves({shelf});
    const QString shelfFolder = Shelf::storageFolderPath(shelf.id);
    QTemporaryDir home;
    QVERIFY(QFile::link(home.path(), shelfFolder + QStringLiteral("/link")));

    QString path = where;
    path.replace(QLatin1String("shelf/"), shelfFolder + u'/');
    path.replace(QLatin1String("temp/"), AppPaths::privateTemp() + u'/');
    path.replace(QLatin1String("home/"), home.path() + u'/');
    path.replace(QLatin1String("sibling/"), shelfFolder + QStringLiteral("-old/"));
    // The cleaned path is where the file is made and looked for, while the record below keeps the
    // path with its dots, so that deleteOwnedFileCopy has to deal with them.
    const QString real = touch(QDir::cleanPath(path));
    const QString outsideTarget = touch(home.filePath(QStringLiteral("a.txt")));

    ShelfFile file{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt};
    if (withSource)
        file.sourceURL = QUrl::fromLocalFile(QStringLiteral("/original.txt"));
    manager.deleteOwnedFileCopy(file);
    QCOMPARE(!QFileInfo::exists(real), deleted);
    // In the linked row the two paths differ as text but name the same file, so this also shows
    // that nothing was deleted through the link.
    if (real != outsideTarget)
        QVERIFY(QFileInfo::exists(outsideTarget));
    QCOMPARE(manager.shelf(shelf.id)->files.size(), 0);

    // The storage folder itself is never an owned copy.
    manager.deleteOwnedFileCopy(
        ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(shelfFolder), std::nullopt, std::nullopt});
    QVERIFY(QFileInfo(shelfFolder).isDir());
    // Rows that keep their file clear it away here, since some lie outside the folders that remove
    // themselves.
    QFile::remove(real);
}

// Gives the tests a QCoreApplication, whose event loop settle() needs, without a GUI.
QTEST_GUILESS_MAIN(TestShelfFiles)
#include "tst_shelffiles.moc"
