// Renaming shelf files on disk: moves that never replace, the shelf's order, refused names, and the
// records, bookmarks and saved shelves that follow the new names.
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/FileOps.h"
#include "platform/InTurn.h"
#include "platform/StoredFileWriter.h"
#include "tools/rename/RenameOnDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <future>
#include <optional>
#include <utility>

namespace {
// Creates or truncates the file. A failed open or a short write returns false, so a caller never
// goes on with a half-written file.
bool touch(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A staged file as the shelf adds one: its URL and a bookmark of it.
ShelfFile staged(const QString& path) {
    // The second-to-last field, sourceURL, stays empty, which marks a file that is no copy made by
    // the program. The tests write the file before they stage it, so the bookmark is made of
    // something that exists.
    return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)};
}

// "Work" with a.txt and b.txt of `dir`; c.txt lies beside them on no shelf.
Shelf workShelf(const QTemporaryDir& dir) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        // qFatal ends the whole run. QVERIFY cannot be used here, because it returns without a
        // value and this function returns a Shelf.
        if (!touch(dir.filePath(name)))
            qFatal("cannot write %s", name);
    }
    Shelf shelf = Shelf::create("Work", ShelfColorData::fromColor(QColor()), "tray");
    // Leaving c.txt out means that a rename to c.txt clashes with a file that only the disk knows
    // about, not the shelf.
    shelf.files = {staged(dir.filePath("a.txt")), staged(dir.filePath("b.txt"))};
    return shelf;
}

// Hidden files are listed too, so a leftover temporary file would break a comparison. Subfolders
// are not listed, so the "sub" folder of the ordering test does not show. A folder that is missing
// gives an empty list.
QStringList folderListing(const QString& path) {
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes the names from the URLs in shelf order without looking at the disk. Tests compare this
// with folderListing() to see that records and files agree.
QStringList recordNames(const QList<ShelfFile>& files) {
    QStringList names;
    for (const ShelfFile& file : files)
        names << file.url.fileName();
    return names;
}

// Both texts come from FileOps itself, so the expected failure lines follow its wording. They are
// computed during static initialisation, before the application object exists, so describe() has
// to work without one.
const QString kExists = FileOps::describe(EEXIST);
const QString kMissing = FileOps::describe(ENOENT);
} // namespace

// The tests work at two levels. renameFiles() is called directly on a list and answers at once;
// applyRenames() goes through a ShelfManager and answers later on the event loop, so those tests
// wait with QTRY macros. Each slot ending in _data supplies the rows of the slot named before that
// ending.
class TestRenameOnDisk final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renamesInShelfOrder_data();
    void renamesInShelfOrder();
    void keysThatNameNoFileAreSkipped();
    void recordsAndBookmarksFollowTheNewNames();
    void followsAFileRenamedOutsideTheProgram();
    void appliesToTheManagersShelf();
    void renamesOffTheMainThreadInTurn();
    void quitDuringABatchKeepsTheRecordsTrue_data();
    void quitDuringABatchKeepsTheRecordsTrue();
    void alertOnlyWhenAskedAndSomethingFailed_data();
    void alertOnlyWhenAskedAndSomethingFailed();

    // Runs after every test and every data row. The alert test installs a handler that holds
    // references to its local variables, so the handler must be gone before anything else can call
    // it.
    void cleanup() { RenameOnDisk::setPresentRenameFailureAlert({}); }
};

// A row gives the state before, the renames asked for and the state after. Failures and records
// are in shelf order, while the folder column is sorted by name, so the same names can stand in a
// different order in the two.
void TestRenameOnDisk::renamesInShelfOrder_data() {
    QTest::addColumn<QStringList>("shelf");   // names of the shelf's files, in shelf order
    QTest::addColumn<QStringList>("others");  // files of the folder that are on no shelf
    QTest::addColumn<QStringList>("renames"); // "old=new"; "old" names a shelf file
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("records"); // the shelf's names afterwards
    QTest::addColumn<QStringList>("folder");  // the folder afterwards, sorted

    const QStringList ab = {"a.txt", "b.txt"};
    // The record keeps its place: x.txt stays first on the shelf although it sorts after b.txt in
    // the folder.
    QTest::newRow("one rename") << ab << QStringList() << QStringList{"a.txt=x.txt"} << QStringList()
                                << QStringList{"x.txt", "b.txt"} << QStringList{"b.txt", "x.txt"};
    // The destination exists here as well, since it is the file itself, yet this must not be
    // reported as a clash.
    QTest::newRow("same name: nothing happens")
        << ab << QStringList() << QStringList{"a.txt=a.txt"} << QStringList() << ab << ab;
    // a.txt is tried first, while b.txt still has its name, and fails. b.txt then moves to c.txt,
    // so one failure does not stop the files after it.
    QTest::newRow("clash with a shelf file")
        << ab << QStringList() << QStringList{"a.txt=b.txt", "b.txt=c.txt"}
        << QStringList{"a.txt: " + kExists} << QStringList{"a.txt", "c.txt"} << QStringList{"a.txt", "c.txt"};
    // No shelf record mentions c.txt, so the clash can only be noticed on the disk. The file at
    // the destination must survive, and c.txt is still in the folder afterwards.
    QTest::newRow("clash with a file on no shelf")
        << ab << QStringList{"c.txt"} << QStringList{"a.txt=c.txt", "b.txt=d.txt"}
        << QStringList{"a.txt: " + kExists} << QStringList{"a.txt", "d.txt"}
        << QStringList{"a.txt", "c.txt", "d.txt"};
    // Each destination exists when its move is tried: both fail, both files keep their names.
    QTest::newRow("swap") << ab << QStringList() << QStringList{"a.txt=b.txt", "b.txt=a.txt"}
                          << QStringList{"a.txt: " + kExists, "b.txt: " + kExists} << ab << ab;
    // A chain works exactly when the file giving up its name comes first on the shelf.
    QTest::newRow("chain, giver first")
        << QStringList{"b.txt", "a.txt"} << QStringList() << QStringList{"a.txt=b.txt", "b.txt=c.txt"}
        << QStringList() << QStringList{"c.txt", "b.txt"} << QStringList{"b.txt", "c.txt"};
    // The same renames as in the row before with the shelf turned round. a.txt is tried while
    // b.txt still holds the name, so only b.txt moves.
    QTest::newRow("chain, taker first")
        << ab << QStringList() << QStringList{"a.txt=b.txt", "b.txt=c.txt"}
        << QStringList{"a.txt: " + kExists} << QStringList{"a.txt", "c.txt"} << QStringList{"a.txt", "c.txt"};

    QStringList forward, backward, chain, chainFolderForward;
    // Builds f00 to f39 and the renames f00=f01 up to f39=f40. The two-digit padding makes the
    // order by name equal to the order by number, which the folder column relies on.
    for (int i = 0; i < 40; ++i) {
        forward << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        chain
            << QStringLiteral("f%1=f%2").arg(i, 2, 10, QLatin1Char('0')).arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    backward = QStringList(forward.crbegin(), forward.crend());
    // With the takers first, f00 to f38 each find the next name still in use. Only f39 can move,
    // because f40 is free, which leaves 39 failures.
    QStringList chainFailures = forward.mid(0, 39);
    for (QString& line : chainFailures)
        line += ": " + kExists;
    // Holds f00 to f40, 41 names. The first 39 are the files that stay when the takers come first;
    // everything from index 1 is what remains when every file moves up by one.
    chainFolderForward = forward;
    chainFolderForward.append("f40");
    // Forty entries: a hash map's order would mix these up; the shelf's order settles them.
    QTest::newRow("long chain, takers first")
        << forward << QStringList() << chain << chainFailures << (forward.mid(0, 39) << "f40")
        << chainFolderForward.mid(0, 39) + QStringList{"f40"};
    QStringList shifted;
    // The backward shelf starts f39, f38 and ends with f00. After every move its records read f40,
    // f39 and so on down to f01, hence the countdown from 40 to 1.
    for (int i = 40; i >= 1; --i)
        shifted << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
    // f39 moves to f40 first and frees its name for f38, and so on down the shelf, so no move
    // meets an existing file.
    QTest::newRow("long chain, givers first")
        << backward << QStringList() << chain << QStringList() << shifted << chainFolderForward.mid(1);

    const QString invalid = "a.txt: " + RenameOnDisk::invalidNameMessage();
    // Each row also renames b.txt to y.txt, which must succeed: a refused name costs only its own
    // file the rename.
    for (const char* name : {"", ".", "..", "sub/x.txt", "../x.txt", "/tmp/x.txt"}) {
        QTest::addRow("invalid name \"%s\"", name)
            << ab << QStringList() << QStringList{QStringLiteral("a.txt=") + name, "b.txt=y.txt"}
            << QStringList{invalid} << QStringList{"a.txt", "y.txt"} << QStringList{"a.txt", "y.txt"};
    }
    // The NUL is added as a QChar because a plain C string would end at it and the row would test
    // the valid name "x" instead.
    QTest::newRow("invalid name with NUL")
        << ab << QStringList() << QStringList{QStringLiteral("a.txt=x") + QChar(u'\0') + "y"}
        << QStringList{invalid} << ab << ab;
    QTest::newRow("name with a newline is a valid name")
        << ab << QStringList() << QStringList{"a.txt=x\ny"} << QStringList() << QStringList{"x\ny", "b.txt"}
        << QStringList{"b.txt", "x\ny"};
}

void TestRenameOnDisk::renamesInShelfOrder() {
    QFETCH(QStringList, shelf);
    QFETCH(QStringList, others);
    QFETCH(QStringList, renames);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, records);
    QFETCH(QStringList, folder);

    QTemporaryDir dir;
    // The folder exists so that a move to "sub/x.txt" would have somewhere to go. The refusal then
    // has to come from the check of the name and not from a missing folder.
    QDir(dir.path()).mkdir("sub");
    QList<ShelfFile> files;
    for (const QString& name : shelf) {
        QVERIFY(touch(dir.filePath(name)));
        files << staged(dir.filePath(name));
    }
    for (const QString& name : others)
        QVERIFY(touch(dir.filePath(name)));

    RenameMap map;
    for (const QString& rename : renames) {
        // Splits at the first equals sign. "a.txt=x.txt" has it at index 5, giving "a.txt" and
        // "x.txt", while "a.txt=" gives an empty new name.
        const qsizetype eq = rename.indexOf('=');
        const qsizetype at = shelf.indexOf(rename.left(eq));
        // Stops a row that names a file missing from its shelf, since indexOf() would return -1
        // and files[-1] is out of range.
        QVERIFY(at >= 0);
        map.insert(RenameEngine::mapKey(files[at].id), rename.mid(eq + 1));
    }

    // renameFiles() changes the list in place and returns the failure lines, so the three
    // comparisons after this one look at the result of a single call.
    QCOMPARE(RenameOnDisk::renameFiles(map, files), failures);
    QCOMPARE(recordNames(files), records);
    QCOMPARE(folderListing(dir.path()), folder);
    QVERIFY(folderListing(dir.filePath("sub")).isEmpty()); // nothing ever left the folder
    // Holds for failed renames as well: a record must still lead to a file, whether its name
    // changed or not.
    for (const ShelfFile& file : files)
        QVERIFY2(QFile::exists(file.url.toLocalFile()), qPrintable(file.url.toLocalFile()));
}

void TestRenameOnDisk::keysThatNameNoFileAreSkipped() {
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath("a.txt")));
    QVERIFY(touch(dir.filePath("b.txt")));
    QList<ShelfFile> files{staged(dir.filePath("a.txt")), staged(dir.filePath("b.txt"))};
    // The same identifier as mapKey() gives, but in lower case. It must still find the second
    // file.
    const QString lowerKey = files[1].id.toString(QUuid::WithoutBraces).toLower();

    RenameMap map;
    map.insert("not a uuid", "x.txt");
    map.insert("{" + RenameEngine::mapKey(files[0].id) + "}", "braced.txt"); // no UUID in the strict form
    map.insert(RenameEngine::mapKey(QUuid::createUuid()), "gone.txt");       // the file left the shelf
    map.insert(lowerKey, "lower.txt");                                       // still this file's key
    // Three of the four keys match no file, and none of them produces a failure line. Only the
    // lower-case key causes a rename.
    QCOMPARE(RenameOnDisk::renameFiles(map, files), QStringList());
    QCOMPARE(recordNames(files), (QStringList{"a.txt", "lower.txt"}));
    QCOMPARE(folderListing(dir.path()), (QStringList{"a.txt", "lower.txt"}));

    // Two spellings of one identifier: always the same one wins, whatever the map's order.
    map.clear();
    // Both entries stand for the first file. The spelling that mapKey() produces must win over the
    // lower-case one, so the file ends as upper.txt and other.txt never appears.
    map.insert(RenameEngine::mapKey(files[0].id), "upper.txt");
    map.insert(files[0].id.toString(QUuid::WithoutBraces).toLower(), "other.txt");
    QCOMPARE(RenameOnDisk::renameFiles(map, files), QStringList());
    QCOMPARE(files[0].url.fileName(), "upper.txt");

    // A file whose source is gone fails with the system's reason.
    QVERIFY(QFile::remove(dir.filePath("lower.txt")));
    // Without a bookmark there is nothing left to search with, so the move is tried from the
    // recorded path, which no longer exists.
    files[1].bookmarkData.reset();
    map.clear();
    map.insert(RenameEngine::mapKey(files[1].id), "new.txt");
    QCOMPARE(RenameOnDisk::renameFiles(map, files), QStringList{"lower.txt: " + kMissing});
    QCOMPARE(files[1].url.fileName(), "lower.txt");
}

// Covers three kinds of record in one batch: one with a bookmark, one whose sourceURL marks it as
// a copy, and one with no bookmark at all.
void TestRenameOnDisk::recordsAndBookmarksFollowTheNewNames() {
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath("staged.txt")));
    QVERIFY(touch(dir.filePath("copy.txt")));
    QVERIFY(touch(dir.filePath("bare.txt")));
    ShelfFile stagedFile = staged(dir.filePath("staged.txt"));
    // A copy the program made: its bookmark stays as it was.
    ShelfFile copy = staged(dir.filePath("copy.txt"));
    copy.sourceURL = QUrl::fromLocalFile("/elsewhere/original.txt");
    // Kept from before the rename, so that the bytes can be compared afterwards.
    const QByteArray copyBookmark = *copy.bookmarkData;
    // A file added without a bookmark gets one for its new place.
    ShelfFile bare{QUuid::createUuid(), QUrl::fromLocalFile(dir.filePath("bare.txt")), std::nullopt,
                   std::nullopt};
    QList<ShelfFile> files{stagedFile, copy, bare};
    const QList<QUuid> ids{stagedFile.id, copy.id, bare.id};

    const RenameMap map{{RenameEngine::mapKey(stagedFile.id), "staged-2.txt"},
                        {RenameEngine::mapKey(copy.id), "copy-2.txt"},
                        {RenameEngine::mapKey(bare.id), "bare-2.txt"}};
    QCOMPARE(RenameOnDisk::renameFiles(map, files), QStringList());

    // A batch changes URLs and bookmarks but not the identifiers or their order, so anything else
    // that refers to a file by identifier still finds it.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(files[i].id, ids[i]);
    QCOMPARE(files[0].url, QUrl::fromLocalFile(dir.filePath("staged-2.txt")));
    QVERIFY(files[0].bookmarkData);
    // The bookmark has to lead to the new path without counting as stale, which means it was made
    // again after the move and not merely followed.
    QCOMPARE(Bookmark::resolve(*files[0].bookmarkData)->path, dir.filePath("staged-2.txt"));
    QCOMPARE(Bookmark::resolve(*files[0].bookmarkData)->stale, false);
    QCOMPARE(files[1].url, QUrl::fromLocalFile(dir.filePath("copy-2.txt")));
    // The file is now copy-2.txt, but the bookmark bytes are those from before. A record with a
    // sourceURL gets its new URL only.
    QCOMPARE(files[1].bookmarkData, copyBookmark);
    QCOMPARE(files[1].sourceURL, QUrl::fromLocalFile("/elsewhere/original.txt"));
    QVERIFY(files[2].bookmarkData);
    QCOMPARE(files[2].resolvedURL(), QUrl::fromLocalFile(dir.filePath("bare-2.txt")));
}

void TestRenameOnDisk::followsAFileRenamedOutsideTheProgram() {
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath("a.txt")));
    QList<ShelfFile> files{staged(dir.filePath("a.txt"))};
    // From here the record's URL names a file that is gone, and only the bookmark can lead to
    // moved.txt.
    QVERIFY(QFile::rename(dir.filePath("a.txt"), dir.filePath("moved.txt")));

    const RenameMap map{{RenameEngine::mapKey(files[0].id), "b.txt"}};
    QCOMPARE(RenameOnDisk::renameFiles(map, files), QStringList());
    QCOMPARE(folderListing(dir.path()), QStringList{"b.txt"});
    QCOMPARE(files[0].url, QUrl::fromLocalFile(dir.filePath("b.txt")));

    // A failure names the file as it is now.
    QVERIFY(touch(dir.filePath("c.txt")));
    // The second move outside the program leaves the record saying b.txt while the file is called
    // now.txt. The next failure line has to use the latter.
    QVERIFY(QFile::rename(dir.filePath("b.txt"), dir.filePath("now.txt")));
    const RenameMap clash{{RenameEngine::mapKey(files[0].id), "c.txt"}};
    QCOMPARE(RenameOnDisk::renameFiles(clash, files), QStringList{"now.txt: " + kExists});
    QCOMPARE(files[0].url, QUrl::fromLocalFile(dir.filePath("b.txt"))); // the record is left as it was
}

void TestRenameOnDisk::appliesToTheManagersShelf() {
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath("a.txt")));
    QVERIFY(touch(dir.filePath("b.txt")));
    ShelfManager manager;
    Shelf shelf = Shelf::create("Work", ShelfColorData::fromColor(QColor()), "tray");
    shelf.files = {staged(dir.filePath("a.txt")), staged(dir.filePath("b.txt"))};
    Shelf other = Shelf::create("Other", ShelfColorData::fromColor(QColor()), "tray");
    other.files = {shelf.files[0]}; // the same identifier on another shelf is not touched
    manager.setShelves({other, shelf});

    QList<QStringList> done;
    const auto collect = [&done](const QStringList& lines) { done << lines; };
    // Both files ask for one name. The first on the shelf gets it and the second then finds it
    // taken, so the outcome depends on shelf order and not on the map's order.
    const RenameMap map{{RenameEngine::mapKey(shelf.files[0].id), "renamed.txt"},
                        {RenameEngine::mapKey(shelf.files[1].id), "renamed.txt"}};
    // The false is the alert switch. The answer comes through collect, which must not run before
    // this call has returned.
    RenameOnDisk::applyRenames(map, manager, shelf.id, false, collect);
    QVERIFY(done.isEmpty()); // after the caller's current work
    QTRY_COMPARE(done, QList<QStringList>{{"b.txt: " + kExists}});
    QCOMPARE(recordNames(manager.shelf(shelf.id)->files), (QStringList{"renamed.txt", "b.txt"}));
    QCOMPARE(recordNames(manager.shelf(other.id)->files), QStringList{"a.txt"});

    // Saved, with the new name.
    StoredFileWriter::shared().flush();
    QFile stored(manager.storageDirectory() + "/shelves.json");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray json = stored.readAll();
    QVERIFY(json.contains("renamed.txt"));
    QVERIFY(json.contains("b.txt"));

    // An empty map still saves.
    QVERIFY(QFile::remove(stored.fileName()));
    RenameOnDisk::applyRenames({}, manager, shelf.id, true, collect);
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(done.last(), QStringList());
    StoredFileWriter::shared().flush();
    QVERIFY(QFile::exists(stored.fileName()));
}

// The moves and the search for a file renamed outside the program happen on a worker; results come back
// in the order of the calls, and a shelf changed meanwhile keeps its other changes.
void TestRenameOnDisk::renamesOffTheMainThreadInTurn() {
    QTemporaryDir dir;
    ShelfManager manager;
    const Shelf shelf = workShelf(dir);
    manager.setShelves({shelf});
    // The first batch now has to search the folder for its file, which is what sets off the scan
    // observer.
    QVERIFY(QFile::rename(dir.filePath("a.txt"), dir.filePath("moved.txt")));

    // The observer may run on a worker while this thread reads the two flags, so both sides take
    // the lock.
    QMutex mutex;
    bool scannedOnMainThread = false;
    bool scanned = false;
    QThread* const mainThread = QThread::currentThread();
    Bookmark::setFolderScanObserver([&](const QString&) {
        const QMutexLocker lock(&mutex);
        scanned = true;
        // Once true it stays true, so a later scan on a worker cannot hide one that ran on the
        // main thread.
        scannedOnMainThread = scannedOnMainThread || QThread::currentThread() == mainThread;
    });
    // The observer refers to the locals above. The guard is declared after them and therefore runs
    // before they go, also when a check fails early; it waits for the workers before it takes the
    // observer away.
    const auto stopObserving = qScopeGuard([] {
        QThreadPool::globalInstance()->waitForDone();
        Bookmark::setFolderScanObserver({});
    });

    QStringList done;
    RenameOnDisk::applyRenames({{RenameEngine::mapKey(shelf.files[0].id), "x.txt"}}, manager, shelf.id, false,
                               [&](const QStringList& lines) { done << "first" << lines; });
    // Changes the shelf while the first batch is still pending. Its result must be merged into
    // this newer shelf and not put the old copy back, or the new name and c.txt would be lost.
    Shelf changed = *manager.shelf(shelf.id);
    changed.files.append(staged(dir.filePath("c.txt")));
    changed.name = "Renamed meanwhile";
    QVERIFY(manager.updateShelf(changed));
    RenameOnDisk::applyRenames({{RenameEngine::mapKey(shelf.files[1].id), "y.txt"}}, manager, shelf.id, false,
                               [&](const QStringList& lines) { done << "second" << lines; });
    // A failure line would appear in this list as well, so the comparison shows both the order of
    // the answers and that neither batch failed.
    QTRY_COMPARE(done, (QStringList{"first", "second"}));

    QCOMPARE(folderListing(dir.path()), (QStringList{"c.txt", "x.txt", "y.txt"}));
    const Shelf after = *manager.shelf(shelf.id);
    QCOMPARE(after.name, QStringLiteral("Renamed meanwhile"));
    QCOMPARE(recordNames(after.files), (QStringList{"x.txt", "y.txt", "c.txt"}));
    // This lock is declared last and released first, so the guard's wait cannot block on a worker
    // that still needs the mutex.
    const QMutexLocker lock(&mutex);
    QVERIFY(scanned);
    QVERIFY(!scannedOnMainThread);
}

void TestRenameOnDisk::quitDuringABatchKeepsTheRecordsTrue_data() {
    QTest::addColumn<bool>("begun");
    QTest::newRow("before the batch begins") << false;
    QTest::newRow("while it runs") << true;
}

// Quitting while a batch is renaming: every stored record names a file that is there, and every file of
// the batch is named by a record, whether the batch was cut short or never began.
void TestRenameOnDisk::quitDuringABatchKeepsTheRecordsTrue() {
    QFETCH(bool, begun);
    QTemporaryDir dir;
    // A long batch gives the quit a chance to land between two moves. The checks hold wherever it
    // lands, even after the last one.
    constexpr int count = 1500;
    Shelf shelf = Shelf::create("Many", ShelfColorData::fromColor(QColor()), "tray");
    RenameMap map;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("old-%1.txt").arg(i));
        QVERIFY(touch(path));
        shelf.files.append(staged(path));
        map.insert(RenameEngine::mapKey(shelf.files.last().id), QStringLiteral("new-%1.txt").arg(i));
    }
    ShelfManager manager;
    manager.setShelves({shelf});
    // Earlier file work holds the batch back until the test lets it go.
    std::promise<void> gate;
    // The batch below queues behind this job. A shared future can be copied, and so can the lambda
    // that holds it, which a plain std::future would not allow.
    runInTurn([opened = gate.get_future().share()] { opened.wait(); });
    bool open = false;
    // Called from up to three places in one run. A second set_value() on a promise throws, so only
    // the first call reaches it.
    const auto letGo = [&gate, &open] {
        if (!std::exchange(open, true))
            gate.set_value();
    };
    // If a check fails while the gate is shut, the waiting job would block its worker for good.
    // The guard opens the gate and then waits, while the manager and the folder still exist.
    const auto atEnd = qScopeGuard([&letGo] {
        letGo();
        QThreadPool::globalInstance()->waitForDone();
    });
    RenameOnDisk::applyRenames(map, manager, shelf.id, false);
    if (begun) {
        letGo();
        // "new-" sorts before "old-", so the first entry of the listing changes as soon as one
        // file has been renamed.
        QTRY_VERIFY_WITH_TIMEOUT(folderListing(dir.path()).first().startsWith(QLatin1String("new-")), 10'000);
    }
    // In the row where the batch has not begun the gate is still shut here, so this call has to
    // return without waiting for the batch.
    manager.prepareToQuit();
    letGo();
    QThreadPool::globalInstance()->waitForDone();

    // Compares the names in the stored file with those on the disk. Equality covers both
    // directions: no record without its file and no file without its record.
    const auto check = [&] {
        StoredFileWriter::shared().flush();
        QFile stored(manager.storageDirectory() + "/shelves.json");
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QJsonArray files =
            QJsonDocument::fromJson(stored.readAll()).array().at(0).toObject().value("files").toArray();
        QStringList named;
        for (const QJsonValue& file : files)
            named << QUrl(file.toObject().value("url").toString()).fileName();
        // The records come in shelf order, where new-2.txt stands before new-10.txt. The listing
        // is sorted by name, where it is the other way round.
        named.sort();
        QCOMPARE(named, folderListing(dir.path()));
    };
    check();
    // If the first name in sort order starts with "old-", no "new-" name exists, so a batch that
    // had not begun before the quit renamed nothing at all.
    if (!begun)
        QVERIFY(folderListing(dir.path()).first().startsWith(QLatin1String("old-")));
    // What the batch sends back to the main thread afterwards changes nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Writes out whatever late results might have changed in the manager, so that the second check
    // would see it.
    manager.flushPendingSave();
    check();
}

// An alert needs both the request and a failure; each of the other two rows lacks one of them.
void TestRenameOnDisk::alertOnlyWhenAskedAndSomethingFailed_data() {
    QTest::addColumn<bool>("showAlert");
    QTest::addColumn<bool>("clash");
    QTest::addColumn<bool>("alerted");
    QTest::newRow("asked, failed") << true << true << true;
    QTest::newRow("asked, all renamed") << true << false << false;
    QTest::newRow("not asked, failed") << false << true << false;
}

void TestRenameOnDisk::alertOnlyWhenAskedAndSomethingFailed() {
    QFETCH(bool, showAlert);
    QFETCH(bool, clash);
    QFETCH(bool, alerted);
    QTemporaryDir dir;
    ShelfManager manager;
    const Shelf shelf = workShelf(dir);
    manager.setShelves({shelf});

    QList<QStringList> shown;
    RenameOnDisk::setPresentRenameFailureAlert([&](const QStringList& lines) { shown << lines; });
    // With a clash the two files fail for different reasons: c.txt exists on the disk and the
    // empty name is refused. Without one both new names are free.
    const RenameMap map{{RenameEngine::mapKey(shelf.files[0].id), clash ? "c.txt" : "d.txt"},
                        {RenameEngine::mapKey(shelf.files[1].id), clash ? "" : "e.txt"}};
    // Empty until the answer comes. A batch without failures answers with an empty list, which
    // could not be told from no answer by the list alone.
    std::optional<QStringList> lines;
    RenameOnDisk::applyRenames(map, manager, shelf.id, showAlert, [&](const QStringList& l) {
        QVERIFY(shown.isEmpty()); // after the caller hears of the outcome
        lines = l;
    });
    QTRY_VERIFY(lines);
    const QStringList expected =
        clash ? QStringList{"a.txt: " + kExists, "b.txt: " + RenameOnDisk::invalidNameMessage()}
              : QStringList();
    QCOMPARE(*lines, expected);
    // The alert receives the same lines as the callback, and receives them once for the batch, not
    // once for each failed file.
    QCOMPARE(shown, alerted ? QList<QStringList>{expected} : QList<QStringList>());
}

// Sets up a QCoreApplication only. That gives the event loop which the batches answer on and needs
// no display.
QTEST_GUILESS_MAIN(TestRenameOnDisk)
#include "tst_renameondisk.moc"
