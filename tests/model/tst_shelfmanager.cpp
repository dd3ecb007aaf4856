/*
 * Runs a shelf manager against real files in a storage folder and compares what it holds in memory
 * with what reaches the disk. A typical test seeds the stored files, starts a manager, changes it,
 * moves time on and reads the files back. Two kinds of time are involved: save delays and delayed
 * deletions advance only when a test moves the environment's scheduler, while the reading of long
 * shelves and the removal of folders need the real event loop and are waited for. Saves pass
 * through a shared writer, so it has to be flushed before a file can be called absent. The
 * environment is rebuilt for every test function and data row, and managers are locals that die
 * before it does.
 */
#include "ModelTestEnvironment.h"

#include "app/ServiceWiring.h"
#include "hotkeys/HotkeyManager.h"
#include "model/ShelfListJson.h"
#include "platform/JsonCodec.h"
#include "platform/StoredFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The letters matter: one test stores this id in both cases and expects a single upper-case entry.
// It must also be the id of a shelf in shelves-tolerant.json, or the hot-key test would see its
// shortcut pruned.
const QUuid kA = QUuid::fromString(QStringLiteral("AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"));
const QUuid kD = QUuid::fromString(QStringLiteral("DDDDDDDD-4444-4444-8444-DDDDDDDDDDDD"));
// Must stay out of the fixtures' shelves: the tests use it for a shortcut and an open record that
// belong to no shelf.
const QUuid kOther = QUuid::fromString(QStringLiteral("99999999-9999-4999-8999-999999999999"));
// The two combinations differ only in their first value, which is enough for two shelves to hold
// separate shortcuts in one test.
const KeyCombo kCombo1{18, KeyCombo::controlFlag};
const KeyCombo kCombo2{19, KeyCombo::controlFlag};

using Env = ModelTestEnvironment;

// Text that is not a JSON array gives an empty list, just as "[]" does. Tests that care whether
// the file exists ask for that separately.
QStringList storedIDs(const QString& name) {
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(Env::read(name)).array())
        out.append(v.toString());
    // The manager keeps these ids in sets, so their stored order means nothing. Expected lists of
    // more than one id have to be sorted as well.
    out.sort();
    return out;
}

// Unlike the ids, the names keep their stored order, because the order of the shelves is part of
// what is checked.
QStringList storedShelfNames() {
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(Env::read(QStringLiteral("shelves.json"))).array())
        out.append(v.toObject().value(QLatin1String("name")).toString());
    return out;
}

QStringList names(const ShelfManager& manager) {
    QStringList out;
    for (const Shelf& shelf : manager.shelves())
        out.append(shelf.name);
    return out;
}

QString shelvesFile() {
    return Env::storageFile(QStringLiteral("shelves.json"));
}

// Once every save handed over so far has landed: a save still on its way would pass for none.
bool storedFileExists(const QString& path) {
    StoredFileWriter::shared().flush();
    return QFileInfo::exists(path);
}

// The brackets opened here are never closed within the name, and some file paths below add closing
// ones without a partner. Counting nesting without regard for strings would therefore go wrong.
const QString kLargeName = QStringLiteral("Large \"[{\\");

// A stored list of a shelf of `count` files and a small one after it; the large shelf is first. Some
// names hold what JSON escapes or uses for nesting.
QList<Shelf> storeLargeShelf(int count) {
    Shelf large = Env::makeShelf(kLargeName);
    large.files.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Every hundredth file gets the odd ending: i = 100 gives the path /data/large/file-000100
        // ]}"\.dat, while i = 101 gives plain /data/large/file-000101.dat.
        const QString odd = i % 100 == 0 ? QStringLiteral(" ]}\"\\") : QString();
        const QString path =
            QStringLiteral("/data/large/file-%1%2.dat").arg(i, 6, 10, QLatin1Char('0')).arg(odd);
        // Each file has an id of its own, so comparing lists of ids is enough to show a lost,
        // doubled or misplaced file.
        large.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
    }
    // A short shelf behind the long one shows that the start of the next shelf is found correctly
    // after all the odd names.
    Shelf small = Env::makeShelf(QStringLiteral("Small"));
    small.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/data/small.dat")),
                                 std::nullopt, std::nullopt});
    const QList<Shelf> shelves{large, small};
    // Encoded as the program itself encodes a list, so a test can demand that saving an unchanged
    // list gives back the very same bytes.
    Env::write(QStringLiteral("shelves.json"), ShelfListJson::encode(shelves));
    return shelves;
}

QList<QUuid> ids(const QList<ShelfFile>& files) {
    QList<QUuid> out;
    out.reserve(files.size());
    for (const ShelfFile& file : files)
        out.append(file.id);
    return out;
}

// The ids of the files of the first stored shelf, in order.
QList<QUuid> storedFileIDs() {
    // Without the flush, a save still with the writer would be missed and the previous content
    // read instead.
    StoredFileWriter::shared().flush();
    QList<QUuid> out;
    const QJsonArray shelves = QJsonDocument::fromJson(Env::read(QStringLiteral("shelves.json"))).array();
    // Needs at least one stored shelf, since first() may not be called on an empty array.
    for (const QJsonValue& file : shelves.first().toObject().value(QLatin1String("files")).toArray())
        out.append(QUuid::fromString(file.toObject().value(QLatin1String("id")).toString()));
    return out;
}

// The nice values of this process's threads other than the calling one.
QList<int> otherThreadsNiceness() {
    QList<int> values;
    // The folder names under /proc/self/task are kernel thread ids, which is what gettid returns.
    const QString self = QString::number(gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
        // A thread can end between the listing and this open; the open then fails and the thread
        // is passed over.
        if (task == self || !stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command name, which may hold spaces: the state, ..., the nice value 17th.
        const QByteArray line = stat.readAll();
        // The name may itself contain ")", so the last one marks its end, and + 2 steps over it
        // and the space after it. The state, field 3 of the whole line, is then at index 0, which
        // puts nice, field 19, at index 16.
        values.append(line.mid(line.lastIndexOf(')') + 2).split(' ').value(16).toInt());
    }
    return values;
}

// Runs the event loop while it waits, which is what lets the files read so far reach the manager.
// Gives false after two minutes, so callers have to check the result.
bool waitUntilRead(const ShelfManager& manager, const QUuid& id) {
    return QTest::qWaitFor([&] { return !manager.isReadingFiles(id); }, 120'000);
}

} // namespace

// Qt Test runs each private slot as a test, apart from init and cleanup, which surround every run,
// and the slots ending in _data, which supply the rows for the slot named before that ending.
class TestShelfManager final : public QObject {
    Q_OBJECT

private:
    // Optional so that init can build a new environment and cleanup can destroy it around each
    // run, instead of one lasting as long as the test object.
    std::optional<Env> m_env;

private slots:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void sharedReference();
    void firstLaunch();
    void loadingWritesNothing();
    void burstIsWrittenOnce();
    void steadyStreamIsSavedAsItGoes();
    void changeRightAfterStartIsSaved();
    void pendingSaveIsWrittenWhenTheManagerGoes();
    void pendingSaveIsWrittenWhenTheProgramQuits();
    void windowsAppearingTogetherAreWrittenOnce();
    void identifierFiles_data();
    void identifierFiles();
    void unreadableListIsKeptAndHotkeysSurvive();
    void unreadableListIsKeptOncePerContent();
    void specialFileInPlace_data();
    void specialFileInPlace();
    void storedFileThatIsALinkIsReplaced_data();
    void storedFileThatIsALinkIsReplaced();
    void linkedUnreadableListIsKeptByContent();
    void oldWriteLeftoversAreRemovedAtStart_data();
    void oldWriteLeftoversAreRemovedAtStart();
    void smallAndLargeListsLoadAlike_data();
    void smallAndLargeListsLoadAlike();
    void largeShelfShowsBeforeItsFilesAreRead();
    void changesWhileFilesAreRead_data();
    void changesWhileFilesAreRead();
    void unreadableLargeList_data();
    void unreadableLargeList();
    void hotkeyUpkeep();
    void visibilityOperations();
    void shelvesAreFoundAsTheListChanges();
    void deleteShelf();
    void deleteShelfRemovesLinksWithoutFollowingThem();
    void deleteShelfLeavesALinkedShelvesFolderAlone();
    void removeAllShelvesSparesANewShelf();
    void removeAllShelvesWithNone();
    void windowIdentifiers();
};

// The shared pointer follows the manager's lifetime. The inner block ends that lifetime early so
// the last check can see the pointer go back to null.
void TestShelfManager::sharedReference() {
    QCOMPARE(ShelfManager::shared(), nullptr);
    {
        ShelfManager manager;
        QCOMPARE(ShelfManager::shared(), &manager);
    }
    QCOMPARE(ShelfManager::shared(), nullptr);
}

void TestShelfManager::firstLaunch() {
    // Takes away the folder itself and not just its files, so that the manager has to create it.
    QDir(Env::storage()).removeRecursively();
    // The look before a start leaves the folder to the manager.
    QCOMPARE(ShelfManager::storedOpenShelfCount(), 0);
    QVERIFY(!QFileInfo::exists(AppPaths::applicationSupportPath()));
    ShelfManager manager;
    QVERIFY(QFileInfo(Env::storage()).isDir());
    QVERIFY(manager.shelves().isEmpty());
    QVERIFY(manager.openShelfIDs().isEmpty());
    QVERIFY(manager.userHiddenShelfIDs().isEmpty());
    // A second is well beyond the 300 ms save delay, so a save caused by merely starting would
    // show up as a file.
    m_env->scheduler().advance(1000);
    QCOMPARE(QDir(Env::storage()).entryList(QDir::Files), QStringList());

    manager.appendShelf(Env::makeShelf(QStringLiteral("One")));
    m_env->scheduler().advance(300);
    QCOMPARE(storedShelfNames(), QStringList{"One"});
}

void TestShelfManager::loadingWritesNothing() {
    Env::copyFixture(QStringLiteral("shelves-tolerant.json"), QStringLiteral("shelves.json"));
    // Compared as bytes later on: writing the list anew could change its text while the shelves
    // stayed the same.
    const QByteArray before = Env::read(QStringLiteral("shelves.json"));
    ShelfManager manager;
    QCOMPARE(names(manager), (QStringList{"Inbox", "Tools"}));
    // The first step runs what was queued for right after creation, and the second gives a save
    // caused by that work time to fall due.
    m_env->scheduler().advance(0);
    m_env->scheduler().advance(1000);
    QCOMPARE(Env::read(QStringLiteral("shelves.json")), before);
    QCOMPARE(QDir(Env::storage()).entryList(QDir::Files), QStringList{"shelves.json"});
}

void TestShelfManager::burstIsWrittenOnce() {
    ShelfManager manager;
    // Lets the time right after the start pass, so the delays below are counted from the first
    // change alone.
    m_env->scheduler().advance(300);
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            m_env->scheduler().advance(100);
        // Each change restarts the 300 ms wait. The ten changes fall at 0, 100, up to 900 ms, so
        // none of the pauses is long enough for a save.
        manager.appendShelf(Env::makeShelf(QString::number(i)));
        QVERIFY(!storedFileExists(shelvesFile()));
    }
    // Counted from the last change: nothing after 299 ms, everything after 300. That is 1200 ms
    // after the first change, still short of the 1.5 s at which a save would be forced.
    m_env->scheduler().advance(299);
    QVERIFY(!storedFileExists(shelvesFile()));
    m_env->scheduler().advance(1);
    QCOMPARE(storedShelfNames().size(), 10);
}

// Changes that never pause for 300 ms still reach the file: a save at least every 1.5 s.
void TestShelfManager::steadyStreamIsSavedAsItGoes() {
    ShelfManager manager;
    m_env->scheduler().advance(300);
    for (int i = 0; i < 100; ++i) {
        manager.appendShelf(Env::makeShelf(QString::number(i)));
        m_env->scheduler().advance(200);
        // Everything made 1.5 s ago or earlier is on disk.
        const int made = i + 1;
        // The integer division gives 7, so up to the seventh change nothing is demanded. With 8
        // made, 1600 ms have passed and the first must be stored; with 10 made, at least 3 must
        // be.
        QVERIFY2(storedShelfNames().size() >= made - 1500 / 200,
                 qPrintable(QStringLiteral("%1 made, %2 stored").arg(made).arg(storedShelfNames().size())));
    }
    // Once the stream stops, an ordinary pause is enough to bring in the changes since the last
    // forced save.
    m_env->scheduler().advance(300);
    QCOMPARE(storedShelfNames().size(), 100);
}

void TestShelfManager::changeRightAfterStartIsSaved() {
    ShelfManager manager;
    // Falls within the first 300 ms, which other tests let pass. A change this early must be seen
    // as a change and not as part of loading.
    m_env->scheduler().advance(50);
    manager.appendShelf(Env::makeShelf(QStringLiteral("Early")));
    m_env->scheduler().advance(300);
    QCOMPARE(storedShelfNames(), QStringList{"Early"});
}

void TestShelfManager::pendingSaveIsWrittenWhenTheManagerGoes() {
    {
        ShelfManager manager;
        manager.appendShelf(Env::makeShelf(QStringLiteral("Last")));
        // Only 100 of the 300 ms are over and the scheduler is not moved again, so the write has
        // to come from the manager's destruction.
        m_env->scheduler().advance(100);
        QVERIFY(!storedFileExists(shelvesFile()));
    }
    QCOMPARE(storedShelfNames(), QStringList{"Last"});
}

// The event loop ends before anything is destroyed; a session manager may not wait for that.
void TestShelfManager::pendingSaveIsWrittenWhenTheProgramQuits() {
    ShelfManager manager;
    manager.appendShelf(Env::makeShelf(QStringLiteral("At quit")));
    QVERIFY(!storedFileExists(shelvesFile()));
    // Queued before exec, so the loop quits in one of its first turns, the way a running program
    // would.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCOMPARE(QCoreApplication::exec(), 0);
    // The manager is still alive here and the scheduler never moved. Neither the destructor nor
    // the save delay can have written this.
    QCOMPARE(storedShelfNames(), QStringList{"At quit"});
}

// A restore or "Show all" opens many windows one after another: the open and hidden shelves are written
// once for all of them, and what is still waiting is written when the program quits.
void TestShelfManager::windowsAppearingTogetherAreWrittenOnce() {
    ShelfManager manager;
    m_env->scheduler().advance(300);
    const QString openFile = Env::storageFile(QStringLiteral("openShelves.json"));
    const QString hiddenFile = Env::storageFile(QStringLiteral("hidden-shelf-ids.json"));
    QStringList expected;
    // The 50 windows come 10 ms apart, the last at 490 ms, so the common save is due at 790 ms. A
    // much longer loop would run into the 1.5 s limit and save midway.
    for (int i = 0; i < 50; ++i) {
        const QUuid id = QUuid::createUuid();
        expected.append(AppSettings::shelfKey(id));
        if (i > 0)
            m_env->scheduler().advance(10);
        manager.markShelfOpen(id);
        // Nothing was hidden, yet the call still asks for a save; that is why the hidden file is
        // expected to exist, with an empty list.
        manager.unhideShelf(id);
        QVERIFY(!storedFileExists(openFile));
        QVERIFY(!storedFileExists(hiddenFile));
    }
    expected.sort();
    m_env->scheduler().advance(299);
    QVERIFY(!storedFileExists(openFile));
    m_env->scheduler().advance(1);
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), expected);
    QCOMPARE(storedIDs(QStringLiteral("hidden-shelf-ids.json")), QStringList{});

    // Taking the id out leaves in expected just what should remain open after the closing.
    const QUuid closed = QUuid::fromString(expected.takeFirst());
    // The order matters: closing a shelf also drops its hidden record, so hiding has to come
    // second for the id to end up in the hidden file.
    manager.markShelfClosed(closed);
    manager.hideShelf(closed);
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), expected);
    QCOMPARE(storedIDs(QStringLiteral("hidden-shelf-ids.json")), QStringList{AppSettings::shelfKey(closed)});
}

// A string that is no UUID costs only itself, but an element of another type or a top level that
// is no array costs the whole list.
void TestShelfManager::identifierFiles_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA");
    // Of the three strings the first does not parse and the other two differ only in case, so one
    // id remains.
    QTest::newRow("bad strings skipped, duplicates collapse")
        << QByteArray(
               R"(["not-a-uuid","aaaaaaaa-1111-4111-8111-aaaaaaaaaaaa","AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"])")
        << QStringList{a};
    QTest::newRow("object instead of array")
        << QByteArray(R"({"ids":["AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"]})") << QStringList{};
    QTest::newRow("array holding a number")
        << QByteArray(R"(["AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA",5])") << QStringList{};
    QTest::newRow("not JSON") << QByteArray("[\"AAAA") << QStringList{};
    QTest::newRow("empty list") << QByteArray("[]") << QStringList{};
}

void TestShelfManager::identifierFiles() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, expected);
    Env::write(QStringLiteral("openShelves.json"), stored);
    Env::write(QStringLiteral("hidden-shelf-ids.json"), stored);
    // Asked before a manager exists, and it has to count by the same rules as loading: the first
    // row stores three strings but counts as 1.
    QCOMPARE(ShelfManager::storedOpenShelfCount(), expected.size());
    ShelfManager manager;
    // The ids come from a set in no fixed order. The lists can be compared unsorted because no row
    // expects more than one id.
    QStringList open;
    for (const QUuid& id : manager.openShelfIDs())
        open.append(id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(open, expected);
    QCOMPARE(manager.userHiddenShelfIDs(), manager.openShelfIDs());

    // Written back as a compact array of upper-case strings.
    manager.saveOpenShelfIDs();
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), expected);
    QVERIFY(!Env::read(QStringLiteral("openShelves.json")).contains(' '));
}

void TestShelfManager::unreadableListIsKeptAndHotkeysSurvive() {
    Env::copyFixture(QStringLiteral("shelves-one-unreadable.json"), QStringLiteral("shelves.json"));
    const QByteArray original = Env::read(QStringLiteral("shelves.json"));
    // Set before the manager starts, so the shortcut is already there when the upkeep queued at
    // the start runs.
    m_env->settings().setShelfCombo(kCombo1, kA);
    ShelfManager manager;
    QVERIFY(manager.shelves().isEmpty());
    QVERIFY(manager.keptAsidePath().startsWith(shelvesFile() + QStringLiteral(".unreadable-")));
    m_env->scheduler().advance(0);
    // Without a readable list no shelf is known; its shortcut must not be wiped.
    QCOMPARE(m_env->settings().customShelfCombos().value(AppSettings::shelfKey(kA)), kCombo1);

    manager.appendShelf(Env::makeShelf(QStringLiteral("After")));
    m_env->scheduler().advance(300);
    QCOMPARE(storedShelfNames(), QStringList{"After"});
    // Looked at only after the save has replaced shelves.json, to show that the copy does not
    // depend on that file.
    QFile kept(manager.keptAsidePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), original);
}

void TestShelfManager::unreadableListIsKeptOncePerContent() {
    const auto keptCopies = [] {
        return QDir(Env::storage()).entryList({QStringLiteral("shelves.json.unreadable-*")}, QDir::Files);
    };
    Env::copyFixture(QStringLiteral("shelves-one-unreadable.json"), QStringLiteral("shelves.json"));
    QString first;
    // Nothing is changed between the starts, so each of them finds the same unreadable bytes again
    // and must name the copy made the first time instead of adding another.
    for (int start = 0; start < 3; ++start) {
        ShelfManager manager;
        QVERIFY(!manager.keptAsidePath().isEmpty());
        if (first.isEmpty())
            first = manager.keptAsidePath();
        QCOMPARE(manager.keptAsidePath(), first);
    }
    QCOMPARE(keptCopies().size(), 1);

    // Valid JSON, but a shelf without its fields cannot be decoded. As the content is new, it gets
    // a second copy beside the first.
    Env::write(QStringLiteral("shelves.json"), "[{}]");
    {
        ShelfManager manager;
        QVERIFY(manager.keptAsidePath() != first);
        QCOMPARE(Env::read(QFileInfo(manager.keptAsidePath()).fileName()), QByteArray("[{}]"));
    }
    QCOMPARE(keptCopies().size(), 2);
}

// Three file names with two kinds of entry make six rows, so each of the loaders meets both kinds.
void TestShelfManager::specialFileInPlace_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
    for (const char* name : {"shelves.json", "openShelves.json", "hidden-shelf-ids.json"}) {
        QTest::addRow("FIFO as %s", name) << QString::fromLatin1(name) << true;
        QTest::addRow("/dev/zero as %s", name) << QString::fromLatin1(name) << false;
    }
}

// Loading neither blocks on a FIFO nor reads a device without end, and leaves the entry where it was.
void TestShelfManager::specialFileInPlace() {
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    // Both id files start out valid, and the one under test, if it is one of them, is replaced
    // below. The other has to load as usual, which shows that one bad entry does not affect its
    // neighbour.
    Env::write(QStringLiteral("openShelves.json"), "[\"" + JsonCodec::uuidString(kA).toLatin1() + "\"]");
    Env::write(QStringLiteral("hidden-shelf-ids.json"), "[\"" + JsonCodec::uuidString(kD).toLatin1() + "\"]");
    const QByteArray path = QFile::encodeName(Env::storageFile(name));
    // mkfifo and symlink refuse a name that is taken. The result is not checked because
    // shelves.json was never written here and there may be nothing to remove.
    QFile::remove(Env::storageFile(name));
    QCOMPARE(fifo ? ::mkfifo(path.constData(), 0600) : ::symlink("/dev/zero", path.constData()), 0);
    struct stat before {};
    // lstat describes the link itself, where stat would follow it to /dev/zero.
    QCOMPARE(::lstat(path.constData(), &before), 0);

    ShelfManager manager;
    QVERIFY(manager.shelves().isEmpty());
    // The id is missing only if its own file is the special one; otherwise it must have been
    // loaded.
    QCOMPARE(manager.openShelfIDs().contains(kA), name != QLatin1String("openShelves.json"));
    QCOMPARE(manager.userHiddenShelfIDs().contains(kD), name != QLatin1String("hidden-shelf-ids.json"));
    struct stat after {};
    QCOMPARE(::lstat(path.constData(), &after), 0);
    // The same inode means the entry was neither removed and made again nor replaced by a file.
    QCOMPARE(after.st_ino, before.st_ino);
    // An endless device cannot be copied, so what is kept aside is a link to the same target. For
    // a link to a regular file the content is kept instead, as a later test shows.
    if (name == QLatin1String("shelves.json") && !fifo)
        QCOMPARE(QFileInfo(manager.keptAsidePath()).symLinkTarget(), QStringLiteral("/dev/zero"));
}

void TestShelfManager::storedFileThatIsALinkIsReplaced_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"shelves.json", "openShelves.json", "hidden-shelf-ids.json"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A stored file that is a link is read through once (for a regular file), but never written through:
// the save puts a file of our own in the link's place, and the file it led to keeps content and mode.
void TestShelfManager::storedFileThatIsALinkIsReplaced() {
    QFETCH(QString, name);
    const bool shelves = name == QLatin1String("shelves.json");
    QTemporaryDir elsewhere;
    // Stands for a file outside the storage folder that must come through the save untouched.
    const QString standIn = elsewhere.filePath(QStringLiteral("passwd"));
    const QByteArray before =
        shelves ? "[" + QJsonDocument(*Env::makeShelf(QStringLiteral("Before")).toJson()).toJson() + "]"
                : "[\"" + JsonCodec::uuidString(kA).toLatin1() + "\"]";
    {
        QFile f(standIn);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    // This is mode 0640. Qt reports the current user's rights next to the owner's, so both are
    // named here and the comparison at the end can be exact.
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                               QFile::WriteUser | QFile::ReadGroup));
    QVERIFY(QFile::link(standIn, Env::storageFile(name)));

    ShelfManager manager;
    // This also demands the warning, because Qt Test fails a test whose ignored message never
    // arrives. It has to be in place before the save that prints it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(name + " was a symbolic link"));
    if (shelves) {
        QCOMPARE(names(manager), QStringList{"Before"});
        manager.appendShelf(Env::makeShelf(QStringLiteral("After")));
        m_env->scheduler().advance(300);
        QCOMPARE(storedShelfNames(), (QStringList{"Before", "After"}));
    } else if (name == QLatin1String("openShelves.json")) {
        QCOMPARE(manager.openShelfIDs(), QSet<QUuid>{kA});
        // The new set differs from the one read, so a write that went through the link would
        // change the file behind it and be noticed.
        manager.setOpenShelfIDs({kA, kD});
        manager.saveOpenShelfIDs();
    } else {
        QCOMPARE(manager.userHiddenShelfIDs(), QSet<QUuid>{kA});
        manager.setUserHiddenShelfIDs({kA, kD});
        manager.saveHiddenShelfIDs();
    }
    if (!shelves)
        QCOMPARE(storedIDs(name), (QStringList{JsonCodec::uuidString(kA), JsonCodec::uuidString(kD)}));
    QVERIFY(!QFileInfo(Env::storageFile(name)).isSymLink());
    QFile f(standIn);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(f.permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    // The folder behind the link must not have gained anything either, such as a temporary file
    // made next to the link's target.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"passwd"});
}

// An unreadable list behind a link is kept by its content, not as the link, and stays where it was.
void TestShelfManager::linkedUnreadableListIsKeptByContent() {
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("shelves.json"));
    QVERIFY(QFile::copy(QStringLiteral(BRIMVALE_TEST_DATA "/model/shelves-one-unreadable.json"), real));
    QFile source(real);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray content = source.readAll();
    QVERIFY(QFile::link(real, shelvesFile()));
    ShelfManager manager;
    QVERIFY(manager.shelves().isEmpty());
    // A link kept aside would show whatever the file behind it holds later, not what was
    // unreadable at this start.
    QVERIFY(!QFileInfo(manager.keptAsidePath()).isSymLink());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shelves.json was a symbolic link"));
    manager.appendShelf(Env::makeShelf(QStringLiteral("After")));
    m_env->scheduler().advance(300);
    // The next check looks at the directory entry itself, so the save has to have landed before
    // it.
    StoredFileWriter::shared().flush();
    QVERIFY(!QFileInfo(shelvesFile()).isSymLink());
    QCOMPARE(storedShelfNames(), QStringList{"After"});
    QFile kept(manager.keptAsidePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    // The first readAll left the position at the end; without going back, this would compare
    // nothing.
    source.seek(0);
    QCOMPARE(source.readAll(), content);
}

// The two rows place the age limit between five and eleven minutes without fixing its exact value.
void TestShelfManager::oldWriteLeftoversAreRemovedAtStart_data() {
    QTest::addColumn<int>("minutesLater"); // when the manager starts, after the leftover was made
    QTest::addColumn<bool>("removed");
    QTest::newRow("eleven minutes") << 11 << true;
    QTest::newRow("five minutes: perhaps another instance's save") << 5 << false;
}

// What a save killed half-way (kill -9) left beside the list goes once it is surely nobody's.
void TestShelfManager::oldWriteLeftoversAreRemovedAtStart() {
    QFETCH(int, minutesLater);
    QFETCH(bool, removed);
    Env::write(QStringLiteral(".brimvale-1x2y3z"), "[{\"half");
    // Starts like a leftover but continues differently, so it has to stay in both rows, whatever
    // its age.
    Env::write(QStringLiteral(".brimvale-notes.txt"), "not ours");
    // The file gets its time from the real clock, so instead of ageing the file the manager is
    // given a scheduler that is already some minutes ahead.
    ManualScheduler later(QDateTime::currentDateTimeUtc().addSecs(minutesLater * 60));
    Scheduler::setShared(&later);
    { ShelfManager manager; }
    // Has to happen before `later` goes out of scope. No check may stand between the two setShared
    // calls, since a failing one returns at once and would leave the pointer to a dead scheduler
    // in place.
    Scheduler::setShared(&m_env->scheduler());
    QCOMPARE(QFileInfo::exists(Env::storageFile(QStringLiteral(".brimvale-1x2y3z"))), !removed);
    QVERIFY(QFileInfo::exists(Env::storageFile(QStringLiteral(".brimvale-notes.txt"))));
}

void TestShelfManager::smallAndLargeListsLoadAlike_data() {
    QTest::addColumn<int>("filesPerShelf");
    QTest::addColumn<bool>("lastUnreadable");
    QTest::newRow("small") << 1 << false;
    QTest::newRow("small, last shelf unreadable") << 1 << true;
    QTest::newRow("large") << 200 << false;
    QTest::newRow("large, last shelf unreadable") << 200 << true;
}

// A small list is decoded here and a large one on worker threads: both keep the order, and one bad
// shelf anywhere keeps the whole list aside.
void TestShelfManager::smallAndLargeListsLoadAlike() {
    QFETCH(int, filesPerShelf);
    QFETCH(bool, lastUnreadable);
    QJsonArray array;
    QStringList expected;
    for (int s = 0; s < 40; ++s) {
        Shelf shelf = Env::makeShelf(QStringLiteral("Shelf %1").arg(s));
        // With 40 shelves this makes 40 files in the small rows and 8,000 in the large ones.
        for (int f = 0; f < filesPerShelf; ++f)
            shelf.files.append(
                ShelfFile{QUuid::createUuid(),
                          QUrl::fromLocalFile(QStringLiteral("/data/%1/file-%2.dat").arg(s).arg(f)),
                          std::nullopt, std::nullopt});
        array.append(*shelf.toJson());
        expected.append(shelf.name);
    }
    if (lastUnreadable) {
        // The broken shelf is the last one, so 39 good ones have come before it when the fault is
        // met, and none of them may be shown. toObject gives a copy, hence the replace below.
        QJsonObject broken = array.last().toObject();
        broken.remove(QStringLiteral("id"));
        array.replace(array.size() - 1, broken);
    }
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // Makes sure the rows really fall on both sides of the limit. If the limit or the size of a
    // record changes, the test fails here instead of quietly taking one path twice.
    QCOMPARE(bytes.size() >= ShelfManager::parallelDecodeBytes, filesPerShelf > 1);
    Env::write(QStringLiteral("shelves.json"), bytes);

    ShelfManager manager;
    if (lastUnreadable) {
        QVERIFY(manager.shelves().isEmpty());
        QFile kept(manager.keptAsidePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    } else {
        QCOMPARE(names(manager), expected);
        QCOMPARE(manager.shelves().last().files.size(), filesPerShelf);
        QVERIFY(manager.keptAsidePath().isEmpty());
    }
}

// The shelves are there at once; the files of a long shelf arrive while the event loop runs.
void TestShelfManager::largeShelfShowsBeforeItsFilesAreRead() {
    // The number must be high enough for the reading to be still under way at the checks below;
    // with few files it could finish before them.
    const QList<Shelf> stored = storeLargeShelf(100'000);
    const QUuid id = stored.first().id;
    ShelfManager manager;
    QCOMPARE(names(manager), (QStringList{kLargeName, "Small"}));
    // The short shelf is complete from the start, compared by whole records and not just by ids.
    QCOMPARE(manager.shelves().last().files, stored.last().files);
    QVERIFY(manager.isReadingFiles(id));
    // The count is the stored total, although the list of files itself is not filled yet.
    QCOMPARE(manager.fileCount(id), 100'000);

    // Optional because 0 files is a valid reading: an empty value means that the timer has not
    // fired.
    std::optional<qsizetype> filesWhenTimerFired;
    QTimer::singleShot(0, &manager, [&] { filesWhenTimerFired = manager.shelves().first().files.size(); });
    QTRY_VERIFY(filesWhenTimerFired);
    // A timer queued at the start must get its turn before the whole shelf is in, so the loading
    // may not hold up the event loop.
    QCOMPARE_LT(*filesWhenTimerFired, 100'000);

    // The first rows come in a batch of their own; the count stays the stored one meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return !manager.shelves().first().files.isEmpty(); }, 60'000));
    QVERIFY(manager.isReadingFiles(id));
    const QList<ShelfFile> first = manager.shelves().first().files;
    // The batch is compared with an equally long stretch from the start of the stored list: what
    // arrives first is the beginning, in order.
    QCOMPARE(ids(first), ids(stored.first().files.first(first.size())));
    QCOMPARE(manager.fileCount(id), 100'000);

    // The reading gives way to the main thread, which keeps its own priority.
    QVERIFY2(otherThreadsNiceness().contains(10), qPrintable(QDebug::toString(otherThreadsNiceness())));
    // On Linux, getpriority with a thread id gives that one thread's nice value. The expected 0
    // also means that the test itself has to be started at normal priority.
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);
}

// What happens to the list while its first shelf is still being read. The two saves change
// nothing, Rename and Quit change the shelf's name, and the others change its files.
enum class Change { Save, SaveSomeRead, Rename, Quit, Add, AddFlushed, AddStored, RemoveRead };

void TestShelfManager::changesWhileFilesAreRead_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("save") << Change::Save;
    QTest::newRow("save with some files read") << Change::SaveSomeRead;
    QTest::newRow("rename the shelf, saved at once") << Change::Rename;
    QTest::newRow("quit") << Change::Quit;
    QTest::newRow("add") << Change::Add;
    QTest::newRow("add, flushed at once") << Change::AddFlushed;
    QTest::newRow("add a stored file not read yet") << Change::AddStored;
    QTest::newRow("remove a file read already") << Change::RemoveRead;
}

// Whatever happens while the files of a shelf are read, none is lost and the order holds.
void TestShelfManager::changesWhileFilesAreRead() {
    QFETCH(Change, change);
    // Few enough to be quick, but still enough for the shelf to be read in the background, which
    // the check after the start confirms.
    constexpr int count = 8'000;
    const QList<Shelf> stored = storeLargeShelf(count);
    const QByteArray original = Env::read(QStringLiteral("shelves.json"));
    const QUuid id = stored.first().id;
    // The cases below adjust this list to their change; the common end then compares both memory
    // and disk with it.
    QList<QUuid> expected = ids(stored.first().files);
    QTemporaryDir dir;
    const QString addedPath = dir.filePath(QStringLiteral("added.txt"));
    QFile added(addedPath);
    QVERIFY(added.open(QIODevice::WriteOnly));
    added.close();

    ShelfManager manager;
    QVERIFY(manager.isReadingFiles(id));
    switch (change) {
    case Change::Save:
    case Change::SaveSomeRead:
        if (change == Change::SaveSomeRead) {
            // Runs the event loop only until the first files are in, and the next line makes sure
            // that more are still to come.
            QVERIFY(QTest::qWaitFor([&] { return !manager.shelves().first().files.isEmpty(); }));
            QVERIFY(manager.isReadingFiles(id));
        }
        manager.saveShelves();
        StoredFileWriter::shared().flush();
        // In memory the shelf has fewer than 8,000 files at this point. Writing it out as it
        // stands would lose the rest, so the stored text must come through byte for byte.
        QCOMPARE(Env::read(QStringLiteral("shelves.json")), original);
        break;
    case Change::Rename:
    case Change::Quit: {
        // The copy holds only the files read so far, possibly none. updateShelf must not take the
        // missing ones for removed, which the check of all 8,000 ids below proves.
        Shelf shelf = *manager.shelf(id);
        shelf.name = QStringLiteral("Renamed");
        QVERIFY(manager.updateShelf(shelf));
        if (change == Change::Quit)
            manager.prepareToQuit();
        else
            manager.flushPendingSave();
        QCOMPARE(storedShelfNames(), (QStringList{"Renamed", "Small"}));
        QCOMPARE(storedFileIDs(), expected);
        // After prepareToQuit nothing more is expected to be read, so the common end, which waits
        // for that, is skipped.
        if (change == Change::Quit)
            return;
        break;
    }
    case Change::Add:
    case Change::AddFlushed:
    case Change::AddStored: {
        // The last stored file is also the last to be read, so the manager cannot yet know that it
        // has it.
        const QUrl url =
            change == Change::AddStored ? stored.first().files.last().url : QUrl::fromLocalFile(addedPath);
        // Counts 1 in all three cases, even for the file already stored. That double shows only
        // when the reading reaches it and must then vanish: the size ends at 8,000, not 8,001.
        QCOMPARE(manager.addFiles({url}, id), 1);
        if (change == Change::AddFlushed) {
            // As at quit: the stored files are read at once, and the added one comes after them.
            manager.flushPendingSave();
            const QList<QUuid> saved = storedFileIDs();
            QCOMPARE(saved.size(), count + 1);
            // Of the 8,001 saved ids, the first 8,000 are the stored files in their old order.
            QCOMPARE(saved.first(count), expected);
        }
        QVERIFY(waitUntilRead(manager, id));
        const auto files = [&manager] { return manager.shelves().first().files; };
        // Tried repeatedly because the added file may join the list a little after the reading has
        // ended.
        QTRY_COMPARE(files().size(), change == Change::AddStored ? count : count + 1);
        if (change != Change::AddStored) {
            QCOMPARE(files().last().url, QUrl::fromLocalFile(addedPath));
            // The manager chose this id itself, so it can only be taken from the result. The
            // common end then checks that it is last in memory and on disk.
            expected.append(files().last().id);
        }
        break;
    }
    case Change::RemoveRead: {
        QVERIFY(QTest::qWaitFor([&] { return !manager.shelves().first().files.isEmpty(); }));
        QVERIFY(manager.isReadingFiles(id));
        Shelf shelf = *manager.shelf(id);
        // Files are missing from this copy for two reasons: this one was removed, the others are
        // not read yet. Only the first may count as a removal.
        shelf.files.removeFirst();
        QVERIFY(manager.updateShelf(shelf));
        expected.removeFirst();
        // The stored total less the one removed, 7,999, even though most or some of these files
        // are not in memory yet.
        QCOMPARE(manager.fileCount(id), count - 1);
        break;
    }
    }
    QVERIFY(waitUntilRead(manager, id));
    QCOMPARE(ids(manager.shelves().first().files), expected);
    manager.saveShelves();
    QCOMPARE(storedFileIDs(), expected);
}

void TestShelfManager::unreadableLargeList_data() {
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("cut short") << true;
    QTest::newRow("one file unreadable") << false;
}

// A list cut short is kept aside as a small one is; a file record that cannot be read is found only
// while the shelf is shown: it is left out and the list as it was is kept aside.
void TestShelfManager::unreadableLargeList() {
    QFETCH(bool, cutShort);
    constexpr int count = 8'000;
    const QList<Shelf> stored = storeLargeShelf(count);
    QByteArray bytes = Env::read(QStringLiteral("shelves.json"));
    // Taken from the middle, at index 4,000, so that good records lie on both sides of the bad
    // one.
    const QByteArray badID = JsonCodec::uuidString(stored.first().files[count / 2].id).toLatin1();
    if (cutShort)
        bytes.chop(200);
    else
        bytes.replace(badID, "not an id");
    // Either the outer array has lost its end, or the JSON is whole and just one id fails to
    // parse. The first shows at the start, the second only when that record is decoded.
    Env::write(QStringLiteral("shelves.json"), bytes);

    ShelfManager manager;
    if (cutShort) {
        QVERIFY(manager.shelves().isEmpty());
    } else {
        // Nothing is kept aside yet, because the bad record has not been reached.
        QVERIFY(manager.keptAsidePath().isEmpty());
        QVERIFY(waitUntilRead(manager, stored.first().id));
        QList<QUuid> expected = ids(stored.first().files);
        // Only the bad record is missing: 7,999 files remain, and those after it move up by one.
        expected.removeAt(count / 2);
        QCOMPARE(ids(manager.shelves().first().files), expected);
    }
    QVERIFY(manager.keptAsidePath().startsWith(shelvesFile() + QStringLiteral(".unreadable-")));
    QFile kept(manager.keptAsidePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy has to include the bad record, though the list in memory has dropped it.
    QCOMPARE(kept.readAll(), bytes);
}

void TestShelfManager::hotkeyUpkeep() {
    Env::copyFixture(QStringLiteral("shelves-tolerant.json"), QStringLiteral("shelves.json"));
    m_env->settings().setShelfCombo(kCombo1, kA);
    // No shelf in the fixture has this id, so this is the shortcut that the upkeep should remove.
    m_env->settings().setShelfCombo(kCombo2, kOther);
    // Attached before the manager is created, so that a registration made during its creation
    // would be counted.
    QSignalSpy registered(&HotkeyManager::shared(), &HotkeyManager::registered);
    {
        ShelfManager manager;
        QSignalSpy pruned(&manager, &ShelfManager::shelfHotkeysPruned);
        ServiceWiring::connectShelfManager(manager);
        QCOMPARE(registered.size(), 0); // queued, not done during creation
        m_env->scheduler().advance(0);
        // kA's shelf is in the list and keeps its shortcut; the other is gone, and the signal for
        // it came once.
        QCOMPARE(m_env->settings().customShelfCombos().keys(), QStringList{AppSettings::shelfKey(kA)});
        QCOMPARE(pruned.size(), 1);
        QVERIFY(!registered.isEmpty());
        // The hot-key manager sees the live shelves.
        const auto& registrations = HotkeyManager::shared().registrations();
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(registrations[0].shelfID, kA);
    }
    // Without a manager no shelf exists for the hot keys.
    HotkeyManager::shared().registerAll();
    // kA's shortcut is still in the settings, so the empty list comes from the missing manager and
    // not from missing shortcuts.
    QVERIFY(HotkeyManager::shared().registrations().isEmpty());
}

void TestShelfManager::visibilityOperations() {
    ShelfManager manager;
    QSignalSpy version(&manager, &ShelfManager::windowVisibilityVersionChanged);
    const QString hiddenFile = QStringLiteral("hidden-shelf-ids.json");
    const QString openFile = QStringLiteral("openShelves.json");
    const QString a = AppSettings::shelfKey(kA);

    manager.hideShelf(kA);
    manager.hideShelf(kA);
    QCOMPARE(manager.userHiddenShelfIDs().size(), 1);
    // The version counts calls, not effects: hiding the same shelf twice gives one record but two
    // steps and two signals.
    QCOMPARE(manager.windowVisibilityVersion(), 2);
    QCOMPARE(version.size(), 2);
    m_env->scheduler().advance(300);
    QCOMPARE(storedIDs(hiddenFile), QStringList{a});
    QVERIFY(!storedFileExists(Env::storageFile(openFile)));

    manager.markShelfOpen(kA); // unknown shelves are fine too
    QCOMPARE(manager.openShelfIDs(), QSet<QUuid>{kA});
    // Opening a shelf also takes it off the hidden list, and both files follow with the next save.
    QVERIFY(manager.userHiddenShelfIDs().isEmpty());
    m_env->scheduler().advance(300);
    QCOMPARE(storedIDs(openFile), QStringList{a});
    QCOMPARE(storedIDs(hiddenFile), QStringList{});

    // With the file gone, its return proves that unhiding a shelf that was not hidden still
    // writes.
    QFile::remove(Env::storageFile(hiddenFile));
    manager.unhideShelf(kA); // not hidden: still counted and written
    QCOMPARE(manager.windowVisibilityVersion(), 4);
    m_env->scheduler().advance(300);
    QVERIFY(storedFileExists(Env::storageFile(hiddenFile)));

    manager.hideShelf(kA);
    manager.markShelfClosed(kA);
    QVERIFY(manager.openShelfIDs().isEmpty());
    QVERIFY(manager.userHiddenShelfIDs().isEmpty());
    m_env->scheduler().advance(300);
    QCOMPARE(storedIDs(openFile), QStringList{});
    // The whole count: two for hiding twice, one for opening, one for the needless unhide, one for
    // hiding again and one for closing. Closing drops both records but counts once.
    QCOMPARE(manager.windowVisibilityVersion(), 6);
}

// A shelf is found by its id however the list came to be; of two with one id, the first.
void TestShelfManager::shelvesAreFoundAsTheListChanges() {
    ShelfManager manager;
    Shelf first = Env::makeShelf(QStringLiteral("First"));
    const Shelf middle = Env::makeShelf(QStringLiteral("Middle"));
    // Copied before the file is added to `first`, so the two share an id but hold one file and
    // none. A count of 1 below shows that the first was found.
    Shelf twin = first;
    twin.name = QStringLiteral("Twin");
    first.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/a.txt")), {}, {}});
    const auto nameOf = [&manager](const QUuid& id) {
        const std::optional<Shelf> found = manager.shelf(id);
        return found ? found->name : QStringLiteral("none");
    };
    manager.setShelves({first, middle, twin});
    QCOMPARE(nameOf(first.id), QStringLiteral("First"));
    QCOMPARE(manager.fileCount(first.id), 1);
    QCOMPARE(nameOf(middle.id), QStringLiteral("Middle"));

    first.name = QStringLiteral("Renamed");
    QVERIFY(manager.updateShelf(first));
    // Only the first of the two with this id is changed; Twin keeps its name.
    QCOMPARE(names(manager), (QStringList{"Renamed", "Middle", "Twin"}));
    const Shelf last = Env::makeShelf(QStringLiteral("Last"));
    manager.appendShelf(last);
    QCOMPARE(nameOf(last.id), QStringLiteral("Last"));

    manager.deleteShelf(first);
    m_env->scheduler().advance(50);
    // Deletion goes by id, so Twin goes along with the shelf that was passed in.
    QCOMPARE(names(manager), (QStringList{"Middle", "Last"}));
    QCOMPARE(nameOf(first.id), QStringLiteral("none"));
    QCOMPARE(manager.fileCount(first.id), 0);
    // Updating a shelf that is no longer listed reports false and does not bring it back.
    QVERIFY(!manager.updateShelf(twin));
    QCOMPARE(nameOf(last.id), QStringLiteral("Last"));
    // The result tells whether the shelf was found, not whether a file was removed: no file has
    // this new id, yet the answer is true.
    QVERIFY(manager.removeFiles(middle.id, {QUuid::createUuid()}));
    QVERIFY(!manager.removeFiles(first.id, {first.files[0].id}));

    // Replacing the whole list must also replace what lookups rely on, or Middle would still be
    // found.
    manager.setShelves({last});
    QCOMPARE(nameOf(last.id), QStringLiteral("Last"));
    QCOMPARE(nameOf(middle.id), QStringLiteral("none"));
    manager.removeAllShelves();
    m_env->scheduler().advance(50);
    QCOMPARE(nameOf(last.id), QStringLiteral("none"));
}

void TestShelfManager::deleteShelf() {
    ShelfManager manager;
    const Shelf keep = Env::makeShelf(QStringLiteral("Keep"));
    const Shelf gone = Env::makeShelf(QStringLiteral("Gone"));
    manager.setShelves({keep, gone});
    manager.markShelfOpen(gone.id);
    // Hiding comes after opening because opening would take the hidden record away again.
    manager.hideShelf(gone.id);
    m_env->settings().setShelfCombo(kCombo1, gone.id);
    m_env->settings().setShelfCombo(kCombo2, keep.id);
    m_env->locator.identifiers = {ShelfWindowLocator::windowIdentifier(gone.id),
                                  ShelfWindowLocator::windowIdentifier(keep.id)};
    // Brings all files up to date first, so what is on disk further down can be told apart from
    // the effect of the deletion.
    m_env->scheduler().advance(300);

    manager.deleteShelf(gone);
    // The window and the shortcut go at once, before the scheduler moves; the shelf itself stays
    // in the list for another 50 ms.
    QCOMPARE(m_env->locator.closed, QStringList{ShelfWindowLocator::windowIdentifier(gone.id)});
    QCOMPARE(m_env->settings().customShelfCombos().keys(), QStringList{AppSettings::shelfKey(keep.id)});
    m_env->scheduler().advance(49);
    QCOMPARE(names(manager), (QStringList{"Keep", "Gone"}));
    m_env->scheduler().advance(1);
    QCOMPARE(names(manager), QStringList{"Keep"});
    QTRY_VERIFY(!QFileInfo::exists(Shelf::storageFolderPath(gone.id)));
    QVERIFY(QFileInfo::exists(Shelf::storageFolderPath(keep.id)));
    // The hidden record stays, and the list and the open set reach their files through the debounced save.
    QCOMPARE(manager.userHiddenShelfIDs(), QSet<QUuid>{gone.id});
    // The list in memory has already lost the shelf, but its save has only just been asked for, so
    // the files still show the old state.
    QCOMPARE(storedShelfNames(), (QStringList{"Keep", "Gone"}));
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), QStringList{AppSettings::shelfKey(gone.id)});
    m_env->scheduler().advance(300);
    QCOMPARE(storedShelfNames(), QStringList{"Keep"});
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), QStringList{});

    // Deleting it again changes nothing but still writes the open set.
    QFile::remove(Env::storageFile(QStringLiteral("openShelves.json")));
    manager.deleteShelf(gone);
    // First the 50 ms before the deletion, then the 300 ms of the save that it asks for.
    m_env->scheduler().advance(50 + 300);
    QCOMPARE(names(manager), QStringList{"Keep"});
    QVERIFY(storedFileExists(Env::storageFile(QStringLiteral("openShelves.json"))));
}

void TestShelfManager::deleteShelfRemovesLinksWithoutFollowingThem() {
    QTemporaryDir outside;
    const QString precious = outside.filePath(QStringLiteral("precious.txt"));
    QFile file(precious);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ShelfManager manager;
    const Shelf linked = Env::makeShelf(QStringLiteral("Linked"));
    const Shelf inner = Env::makeShelf(QStringLiteral("Inner"));
    manager.setShelves({linked, inner});
    // One storage folder is a link to a folder elsewhere; the other holds a link to one.
    const QString linkedPath = Shelf::storageFolderPath(linked.id);
    QVERIFY(QDir(linkedPath).removeRecursively());
    // The second argument is the link's own path, so the shelf's storage folder now leads to the
    // folder outside.
    QVERIFY(QFile::link(outside.path(), linkedPath));
    QVERIFY(QFile::link(outside.path(), Shelf::storageFolderPath(inner.id) + QStringLiteral("/elsewhere")));

    manager.deleteShelf(linked);
    manager.deleteShelf(inner);
    m_env->scheduler().advance(50);
    // The folders are removed on a worker.
    QTRY_VERIFY(!QFileInfo(linkedPath).isSymLink() && !QFileInfo::exists(linkedPath));
    QTRY_VERIFY(!QFileInfo::exists(Shelf::storageFolderPath(inner.id)));
    // Both deletions could have reached this file: one through the storage folder itself, the
    // other through the link inside it.
    QVERIFY(QFileInfo::exists(precious));
}

// "Shelves" itself a link: the shelf's folder seen through it belongs to someone else.
void TestShelfManager::deleteShelfLeavesALinkedShelvesFolderAlone() {
    ShelfManager manager;
    const Shelf shelf = Env::makeShelf(QStringLiteral("Through a link"));
    manager.setShelves({shelf});
    QTemporaryDir outside;
    // Has the same last folder name as the shelf's own storage, so that once "Shelves" is a link
    // the shelf's path leads exactly here.
    const QString precious = outside.filePath(QFileInfo(Shelf::storageFolderPath(shelf.id)).fileName() +
                                              QStringLiteral("/precious.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(precious).path()));
    QFile file(precious);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(Shelf::shelvesFolderPath()).removeRecursively());
    QVERIFY(QFile::link(outside.path(), Shelf::shelvesFolderPath()));

    manager.deleteShelf(shelf);
    m_env->scheduler().advance(50);
    // The shelf still leaves the list; only its folder is left alone.
    QVERIFY(manager.shelves().isEmpty());
    QVERIFY(QFileInfo(Shelf::shelvesFolderPath()).isSymLink());
    QVERIFY(QFileInfo::exists(precious));
}

void TestShelfManager::removeAllShelvesSparesANewShelf() {
    ShelfManager manager;
    const Shelf one = Env::makeShelf(QStringLiteral("One"));
    const Shelf two = Env::makeShelf(QStringLiteral("Two"));
    manager.setShelves({one, two});
    manager.markShelfOpen(one.id);
    // Belongs to no shelf, but was open before the removal, so it has to disappear with the rest.
    manager.markShelfOpen(kOther); // a stale record
    m_env->settings().setShelfCombo(kCombo1, one.id);
    m_env->settings().setShelfCombo(kCombo2, two.id);
    m_env->locator.identifiers = {ShelfWindowLocator::windowIdentifier(one.id),
                                  ShelfWindowLocator::windowIdentifier(two.id)};

    manager.removeAllShelves();
    // Windows and shortcuts go within the call itself, while the shelves follow 50 ms later.
    QCOMPARE(m_env->locator.identifiers, QStringList{});
    QVERIFY(m_env->settings().customShelfCombos().isEmpty());

    m_env->scheduler().advance(20);
    const Shelf fresh = Env::makeShelf(QStringLiteral("Fresh"));
    // Added 20 ms after the call and 30 ms before the removal takes effect. The removal must stick
    // to the shelves there were at the call and not empty whatever list it then finds.
    manager.appendShelf(fresh);
    manager.markShelfOpen(fresh.id);
    m_env->scheduler().advance(30);

    QCOMPARE(names(manager), QStringList{"Fresh"});
    // The same holds for the open records: the two from before are gone and the newer one stays.
    QCOMPARE(manager.openShelfIDs(), QSet<QUuid>{fresh.id});
    QTRY_VERIFY(!QFileInfo::exists(Shelf::storageFolderPath(one.id)));
    QTRY_VERIFY(!QFileInfo::exists(Shelf::storageFolderPath(two.id)));
    QVERIFY(QFileInfo(Shelf::storageFolderPath(fresh.id)).isDir());
    m_env->scheduler().advance(300);
    QCOMPARE(storedIDs(QStringLiteral("openShelves.json")), QStringList{AppSettings::shelfKey(fresh.id)});
    QCOMPARE(storedShelfNames(), QStringList{"Fresh"});
}

void TestShelfManager::removeAllShelvesWithNone() {
    ShelfManager manager;
    // An open record without a shelf, the only thing there is to clear.
    manager.markShelfOpen(kD);
    manager.removeAllShelves();
    QVERIFY(m_env->locator.closed.isEmpty());
    m_env->scheduler().advance(50);
    QVERIFY(manager.openShelfIDs().isEmpty());
    m_env->scheduler().advance(300);
    // With no shelves to remove, both files are still written, each as an empty array without any
    // whitespace.
    QCOMPARE(Env::read(QStringLiteral("openShelves.json")), QByteArray("[]"));
    QCOMPARE(Env::read(QStringLiteral("shelves.json")), QByteArray("[]"));
}

void TestShelfManager::windowIdentifiers() {
    QCOMPARE(ShelfWindowLocator::windowIdentifier(kA),
             QStringLiteral("brimvale-shelf-AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"));
    // The id is looked for anywhere within the identifier, so text before or after it does not
    // matter.
    QVERIFY(ShelfWindowLocator::identifierBelongsToShelf(
        QStringLiteral("prefix-brimvale-shelf-AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA-suffix"), kA));
    QVERIFY(!ShelfWindowLocator::identifierBelongsToShelf(ShelfWindowLocator::windowIdentifier(kD), kA));
    // An empty identifier belongs to no shelf.
    QVERIFY(!ShelfWindowLocator::identifierBelongsToShelf(QString(), kA));
}

// Supplies a main with a QCoreApplication and no GUI; the tests that run exec or use timers depend
// on that application object. The moc file is included below because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestShelfManager)
#include "tst_shelfmanager.moc"
