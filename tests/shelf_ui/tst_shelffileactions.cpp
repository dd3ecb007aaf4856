// The file actions of a shelf for real in the test's own HOME: removal with Brimvale's own copies,
// the freedesktop Trash, sending between shelves, Open With through desktop entries, and Reveal
// answered by a file manager on the test's private session bus.
#include "FakeUserPrompts.h"
#include "OwnDesktopEntries.h"
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/DesktopEntries.h"
#include "platform/Scheduler.h"
#include "platform/StoredFileWriter.h"
#include "platform/UserPrompts.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/ShelfFileActions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace {
// A file manager on its own bus connection, as a separate program would be.
class FileManagerService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Grows with each ShowItems call and is not cleared, so a comparison with a one-element list
    // fails if the request comes twice before the check.
    QStringList shown;
public Q_SLOTS:
    // Qt D-Bus picks this slot by its name and parameter types, so the unused second parameter has
    // to stay: without it a call carrying a list of strings and a string finds no matching method.
    // The interface name comes from the class info above.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Replaces what the path held before. Empty permissions mean "leave what the file got when it was
// created"; they are set after the close, once the content is out. True means the file could be
// opened and, when permissions were given, that they were set.
bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

// A missing or unreadable file reads as empty bytes, so a check that something is absent also
// passes when there is no file. The tests therefore pair such checks with one for content that has
// to be there.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString trashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}
} // namespace

// Each test function gets a fresh manager with two shelves, a selection, the actions and the fake
// prompts from init(). The temporary folder, the installed desktop entries and the trash live as
// long as the class, so files of one function are still there in the next; a name used twice is
// overwritten in the folder, but would clash in the trash.
class TestShelfFileActions final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<ShelfSelection> m_selection;
    std::unique_ptr<ShelfFileActions> m_actions;
    std::unique_ptr<FakeUserPrompts> m_prompts;
    QUuid m_id;
    QUuid m_otherID;

    // The shelf is dereferenced unchecked, so the id must belong to a shelf the manager holds. The
    // list is a copy: changing it does not change the shelf.
    QList<ShelfFile> files(const QUuid& id) const { return m_manager->shelf(id)->files; }
    QList<ShelfFile> files() const { return files(m_id); }
    // Each call makes a new id, so two entries for one path are different files to the shelf. The
    // path need not exist unless a bookmark is asked for; a test that follows a rename has to call
    // this before renaming. The source URL is what marks an entry as a copy of something else.
    ShelfFile fileAt(const QString& path, bool bookmarked = false, std::optional<QUrl> source = {}) {
        return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), source,
                         bookmarked ? Bookmark::create(path) : std::nullopt};
    }
    // Replaces the whole list through a changed copy of the shelf. QVERIFY returns from this
    // helper alone: after a failure the calling test function is marked as failed but goes on.
    void setFiles(const QUuid& id, const QList<ShelfFile>& list) {
        Shelf s = *m_manager->shelf(id);
        s.files = list;
        QVERIFY(m_manager->updateShelf(s));
    }
    // An empty result means the file could not be written. An existing file of that name is
    // replaced.
    QString makeFile(const QString& name, const QByteArray& content = "x") {
        const QString path = m_dir.filePath(name);
        return writeFile(path, content) ? path : QString();
    }
    // Waits until the writer has put its queued writes on disk, then reads the file. A save that
    // still waits on the manual scheduler has not reached the writer, so it does not show here;
    // this is how the tests tell an immediate save from a delayed one.
    QByteArray storedShelves() const {
        StoredFileWriter::shared().flush();
        return readAll(m_manager->storageDirectory() + QStringLiteral("/shelves.json"));
    }
    // The spelling of an id in shelves.json: upper case without braces, so an id that begins
    // "{ab12" is looked for as "AB12".
    static QByteArray stored(const QUuid& id) {
        return id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
    }

    // A desktop entry under $XDG_DATA_HOME/applications whose program writes its arguments, one per
    // NUL-terminated record, to `record`. `exec` holds "%s" where the program goes.
    QString installRecorder(const QString& id, const QString& name, const QString& exec,
                            const QString& mimeTypes = QStringLiteral("text/plain;"),
                            const QByteArray& more = {}) {
        // Script, record and entry are all named after the id. Installing the same id again
        // replaces script and entry but leaves an old record in place, so a caller that waits for
        // the record has to remove it first.
        const QString script = m_dir.filePath(id + QStringLiteral(".sh"));
        const QString record = m_dir.filePath(id + QStringLiteral(".args"));
        // The script writes to a temporary name and moves the result into place. The tests wait
        // for the record to exist, and with the move it appears complete; written directly, it
        // could be read half full.
        writeFile(script,
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + record.toUtf8() + ".tmp\"\nmv \"" +
                      record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The three values go in with a single arg() call, which does not look again at text it
        // has just inserted, so percent signs in the command survive. "%s --open %f" becomes
        // "Exec=", the script's path, then "--open %f". Extra lines come last and still belong to
        // the one group of the entry.
        writeFile(applicationsFolder() + QLatin1Char('/') + id + QStringLiteral(".desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n")
                          .arg(name, QString(exec).replace(QLatin1String("%s"), script), mimeTypes)
                          .toUtf8() +
                      more);
        // Has to follow the writing of the entry, since the index is built from the entries found
        // in the folder.
        writeMimeCache();
        return record;
    }
    // What update-desktop-database writes: the desktop reads an entry's types from this index alone.
    static void writeMimeCache() {
        // Rebuilds the whole index from the folder each time, so entries installed by earlier
        // calls stay listed beside the new one.
        QMap<QString, QStringList> byType;
        const QDir folder(applicationsFolder());
        for (const QString& name : folder.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            for (const QByteArray& line : readAll(folder.filePath(name)).split('\n')) {
                if (!line.startsWith("MimeType="))
                    continue;
                // "MimeType=" has nine characters. "text/plain;" splits into "text/plain" and an
                // empty piece after the last semicolon, which is skipped. Two entries of that type
                // end up as one line, "text/plain=brimvale-a.desktop;brimvale-b.desktop;".
                for (const QByteArray& type : line.mid(9).split(';')) {
                    if (!type.isEmpty())
                        byType[QString::fromUtf8(type)] << name;
                }
            }
        }
        QByteArray cache = "[MIME Cache]\n";
        for (auto it = byType.cbegin(); it != byType.cend(); ++it)
            cache += it.key().toUtf8() + '=' + it.value().join(QLatin1Char(';')).toUtf8() + ";\n";
        writeFile(folder.filePath(QStringLiteral("mimeinfo.cache")), cache);
    }
    static QString applicationsFolder() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/applications");
    }
    // Splits the record at its NUL bytes: "a", NUL, "b", NUL gives "a", "b" and an empty rest,
    // which is dropped. A missing record gives an empty list. A program started without arguments
    // gives one empty string, because printf runs its format once even then.
    static QStringList recordedArgs(const QString& record) {
        QStringList args;
        for (const QByteArray& arg : readAll(record).split('\0'))
            args << QString::fromUtf8(arg);
        if (!args.isEmpty())
            args.removeLast(); // after the last terminator
        return args;
    }
    // The application as the file's menu offers it, once the desktop has seen its entry.
    static DesktopEntries::Application offeredApp(const ShelfFile& file, const QString& id) {
        // Applications carry the full entry name as their id, while installRecorder() takes it
        // without the suffix.
        const QString wanted = id + QStringLiteral(".desktop");
        const auto find = [&] {
            for (const DesktopEntries::Application& app : ShelfFileActions::openWithApps(file, 1000)) {
                if (app.id == wanted)
                    return app;
            }
            return DesktopEntries::Application{};
        };
        // Polls up to 100 times, 50 ms apart, about five seconds, with the event loop running so
        // that changes in the folder can be noticed. When the entry never turns up the result is
        // an empty application, and the caller's comparison of the name fails.
        for (int i = 0; i < 100 && find().id.isEmpty(); ++i)
            QTest::qWait(50);
        return find();
    }

private Q_SLOTS:
    // The environment is prepared before the first lookup of an application, and the folders
    // before the first file in them, because opening a file for writing does not create its
    // folder.
    void initTestCase() {
        QVERIFY(useOwnDesktopEntries());
        // Read by the desktop's database once, at its first use.
        qputenv("XDG_CURRENT_DESKTOP", "BrimvaleTest");
        // desktopChoices() depends on both values: this language selects the "Name[eo]" line of an
        // entry, and the desktop's name in lower case is the prefix of
        // "brimvaletest-mimeapps.list".
        qputenv("LANGUAGE", "eo");
        QVERIFY(QDir().mkpath(applicationsFolder()));
        // A terminal that records how it was asked to run a program, then runs it.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QByteArray record = QFile::encodeName(m_dir.filePath(QStringLiteral("terminal.args")));
        QVERIFY(writeFile(bin + QStringLiteral("/gnome-terminal"),
                          "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + record +
                              "\"\nwhile [ $# -gt 0 ]; do a=$1; shift; [ \"$a\" = -- ] || [ \"$a\" = -e ] || "
                              "[ \"$a\" = -x ] && break; done\nexec \"$@\"\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Put in front, so this program is found before an installed terminal of the same name.
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    // The scheduler comes first, so that the manager's delayed save runs when a test advances the
    // time. The actions work on the Inbox shelf; Photos is the other end for sending.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        m_manager->setShelves({}); // what an earlier test function stored
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                      QStringLiteral("tray"));
        const Shelf other = Shelf::create(QStringLiteral("Photos"), ShelfColorData::fromColor(Qt::red),
                                          QStringLiteral("photo"));
        m_id = s.id;
        m_otherID = other.id;
        m_manager->appendShelf(s);
        m_manager->appendShelf(other);
        m_selection = std::make_unique<ShelfSelection>();
        // The actions keep the plain pointer to the selection, which must therefore be made before
        // them and outlive them.
        m_actions = std::make_unique<ShelfFileActions>(m_id, m_selection.get());
        m_prompts = std::make_unique<FakeUserPrompts>();
    }

    // Takes things down in the reverse order of init(), so nothing is destroyed while something
    // made from it is still alive.
    void cleanup() {
        m_prompts.reset();
        m_actions.reset();
        m_selection.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // --- Removal ---

    void removeSelectedDeletesOnlyOwnCopies() {
        // The shelf's storage folder is what makes a file its own: the copy put here is deleted
        // with its entry, while files elsewhere lose the entry only.
        const QString storage = Shelf::storageFolderPath(m_id);
        QVERIFY(QDir().mkpath(storage));
        const QString owned = storage + QStringLiteral("/pasted.txt");
        QVERIFY(writeFile(owned, "ours"));
        const QString user = makeFile(QStringLiteral("report.pdf"));
        // A copy record whose stored location is a user's file all the same.
        const QString claimed = makeFile(QStringLiteral("claimed.txt"));
        const QString unselected = makeFile(QStringLiteral("stays.txt"));
        // By index: 0 the user's report, 1 the shelf's own copy, 2 the file that is not selected,
        // 3 an entry with a source URL that lies outside the storage folder. Being recorded as a
        // copy is not enough to have the file deleted.
        const QList<ShelfFile> list{fileAt(user), fileAt(owned), fileAt(unselected),
                                    fileAt(claimed, false, QUrl::fromLocalFile(user))};
        setFiles(m_id, list);
        m_selection->setSelectedIDs({list[0].id, list[1].id, list[3].id});
        m_selection->setLastTappedID(list[3].id);
        m_actions->removeSelectedFromShelf({list[0], list[1], list[3]});
        QCOMPARE(files(), QList<ShelfFile>{list[2]});
        QVERIFY(m_selection->selectedIDs().isEmpty());
        // This removal empties the selection but keeps the last tapped id, even though its file
        // has left the shelf. Moving to the trash differs: there the id is cleared.
        QCOMPARE(m_selection->lastTappedID(), std::optional<QUuid>(list[3].id));
        QVERIFY(!QFile::exists(owned));
        QVERIFY(QFile::exists(user));
        QVERIFY(QFile::exists(claimed));
        QVERIFY(QFile::exists(unselected));
        // Left to the delayed save.
        QVERIFY(!storedShelves().contains(stored(list[2].id)));
        // Advancing by 300 is enough to run the delayed save. Before it not even the untouched
        // file was stored, which shows that the earlier setFiles() was waiting as well.
        m_scheduler->get().advance(300);
        QVERIFY(storedShelves().contains(stored(list[2].id)));
        QVERIFY(!storedShelves().contains(stored(list[0].id)));
    }

    void removeByIDsKeepsTheRest_data() {
        QTest::addColumn<QList<int>>("handed");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("two of four") << QList<int>{1, 3} << QList<int>{0, 2};
        QTest::newRow("none") << QList<int>{} << QList<int>{0, 1, 2, 3};
        // Indexes 4 and 5 are files that exist on disk but were never put on the shelf, so their
        // ids match nothing and must not disturb the removal of 2.
        QTest::newRow("one gone meanwhile, one unknown") << QList<int>{2, 4, 5} << QList<int>{0, 1, 3};
    }
    void removeByIDsKeepsTheRest() {
        QFETCH(QList<int>, handed);
        QFETCH(QList<int>, left);
        QList<ShelfFile> list;
        for (int i = 0; i < 6; ++i)
            list << fileAt(makeFile(QStringLiteral("f%1.txt").arg(i)));
        // The shelf gets the first four of the six files.
        setFiles(m_id, list.mid(0, 4));
        m_selection->setSelectedIDs({list[0].id, list[1].id});
        m_selection->setLastTappedID(list[1].id);
        QSet<QUuid> ids;
        for (int i : handed)
            ids.insert(list[i].id);
        m_actions->removeFilesByIDsIfAny(ids);
        QList<ShelfFile> expected;
        for (int i : left)
            expected << list[i];
        QCOMPARE(files(), expected);
        // Only the removed ids leave the selection: with 1 and 3 handed in, {0, 1} becomes {0}.
        // The last tapped id stays even when its own file was removed.
        QCOMPARE(m_selection->selectedIDs(), (QSet<QUuid>{list[0].id, list[1].id}.subtract(ids)));
        QCOMPARE(m_selection->lastTappedID(), std::optional<QUuid>(list[1].id));
        // The time has not been advanced, so a removal must have saved at once. With no ids given,
        // the stored file is not looked at.
        if (!handed.isEmpty())
            QCOMPARE(storedShelves().contains(stored(list[1].id)), !handed.contains(1));
        // Removing by id touches the entries alone; the files stay on disk wherever they are.
        for (const ShelfFile& f : list)
            QVERIFY(QFile::exists(f.url.toLocalFile()));
    }

    // --- Trash ---

    void trashMovesWhatItCanAndKeepsTheRest() {
        // Three cases in one call: a file that can be moved, one that does not exist, and one
        // renamed after its bookmark was made.
        const QString first = makeFile(QStringLiteral("first file.txt"), "one");
        const QString missing = m_dir.filePath(QStringLiteral("gone.txt"));
        const QString renamed = makeFile(QStringLiteral("before.txt"), "three");
        // The bookmark has to be made while the file still has its old name. The entry keeps the
        // URL of before.txt, so the bookmark is the one way from it to after.txt.
        const ShelfFile followed = fileAt(renamed, true);
        QVERIFY(QFile::rename(renamed, m_dir.filePath(QStringLiteral("after.txt"))));
        const QList<ShelfFile> list{fileAt(first), fileAt(missing), followed};
        setFiles(m_id, list);
        m_selection->setSelectedIDs({list[0].id, list[1].id, list[2].id});
        m_selection->setLastTappedID(list[0].id);

        // Looking for the renamed file reads its folder, off the main thread like the trashing itself.
        QMutex mutex;
        // The observer can be called from pool threads, hence the lock. Only folders read on the
        // main thread are noted, so an empty list is the wanted result.
        QStringList scannedOnMainThread;
        QThread* const mainThread = QThread::currentThread();
        Bookmark::setFolderScanObserver([&](const QString& folder) {
            const QMutexLocker lock(&mutex);
            if (QThread::currentThread() == mainThread)
                scannedOnMainThread << folder;
        });
        // The observer refers to local variables. This guard is declared after them and so runs
        // before they go, on an early return too: it lets the pool finish and then takes the
        // observer away.
        const auto stopObserving = qScopeGuard([] {
            QThreadPool::globalInstance()->waitForDone();
            Bookmark::setFolderScanObserver({});
        });

        m_actions->moveFilesToTrash(list);
        // The move runs on another thread and the shelf is updated later through the event loop,
        // so the result has to be waited for.
        QTRY_COMPARE(files(), QList<ShelfFile>{list[1]});
        {
            const QMutexLocker lock(&mutex);
            QCOMPARE(scannedOnMainThread, QStringList());
        }
        QCOMPARE(m_selection->selectedIDs(), QSet<QUuid>{list[1].id});
        // The last tapped file was among those moved, so its id is cleared, and the selection
        // keeps just the file that stayed. The new list is on disk without the time being
        // advanced.
        QVERIFY(!m_selection->lastTappedID());
        QVERIFY(storedShelves().contains(stored(list[1].id)));
        QVERIFY(!storedShelves().contains(stored(list[0].id)));
        // Two trash entries, each with its record of where it came from; the renamed file went, under
        // its new name.
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("after.txt"))));
        // The plain names hold as long as nothing else in this run trashes files called the same;
        // a second one would be stored under a changed name.
        QCOMPARE(readAll(trashFolder() + QStringLiteral("/files/first file.txt")), QByteArray("one"));
        QCOMPARE(readAll(trashFolder() + QStringLiteral("/files/after.txt")), QByteArray("three"));
        // The path is recorded percent-encoded, so "first file.txt" does not appear with its
        // space. The check looks for "first" alone.
        const QByteArray info = readAll(trashFolder() + QStringLiteral("/info/first file.txt.trashinfo"));
        QVERIFY2(info.startsWith("[Trash Info]\n") && info.contains("\nPath=") && info.contains("first") &&
                     info.contains("\nDeletionDate="),
                 info.constData());
        QVERIFY(QFile::exists(trashFolder() + QStringLiteral("/info/after.txt.trashinfo")));

        // The alert names the file that stayed.
        QCOMPARE(m_prompts->warnings.size(), 1);
        QCOMPARE(m_prompts->warnings[0].first, QStringLiteral("Some files could not be moved to Trash"));
        QCOMPARE(m_prompts->warnings[0].second, QStringLiteral("gone.txt"));
    }

    void trashWithoutFailuresShowsNoAlert() {
        const ShelfFile file = fileAt(makeFile(QStringLiteral("one.txt")));
        setFiles(m_id, {file});
        m_actions->trashOneFile(file);
        QTRY_VERIFY(files().isEmpty());
        // The shelf empties first; one more round of events gives an alert that was queued behind
        // it the chance to appear before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_prompts->warnings.isEmpty());
    }

    // --- Send to Shelf ---

    void sendToShelf_data() {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("targetHasFirst");
        QTest::newRow("one file") << false << false;
        QTest::newRow("selection") << true << false;
        QTest::newRow("selection, one already there") << true << true;
    }
    void sendToShelf() {
        QFETCH(bool, multi);
        QFETCH(bool, targetHasFirst);
        QList<ShelfFile> list;
        for (int i = 0; i < 4; ++i)
            list << fileAt(makeFile(QStringLiteral("s%1.txt").arg(i)));
        setFiles(m_id, list);
        // Same URL as the second file but a new id: the target recognises a file it already holds
        // by its location, not by its id.
        const ShelfFile existing = fileAt(list[1].url.toLocalFile());
        if (targetHasFirst)
            setFiles(m_otherID, {existing});
        const QList<ShelfFile> selected{list[1], list[3]};
        m_selection->setSelectedIDs({list[1].id, list[3].id});

        // The shelf itself is not among its own targets, which leaves the one other shelf.
        QCOMPARE(m_actions->sendToShelfTargets().size(), 1);
        QCOMPARE(m_actions->sendToShelfTargets()[0].id, m_otherID);
        m_actions->sendFilesToShelf(multi, selected, list[2], m_otherID);

        // With "multi" the selection is sent; otherwise it is the single file, here number 2,
        // which is not part of the selection.
        const QList<ShelfFile> sent = multi ? selected : QList<ShelfFile>{list[2]};
        QList<ShelfFile> kept = list;
        for (const ShelfFile& f : sent)
            kept.removeOne(f);
        QCOMPARE(files(), kept);
        QList<ShelfFile> target = targetHasFirst ? QList<ShelfFile>{existing} : QList<ShelfFile>{};
        for (const ShelfFile& f : sent) {
            // A file the target already has is not added again, yet it still leaves the source. In
            // the last row the source keeps 0 and 2, and the target holds its existing entry
            // followed by 3.
            if (!(targetHasFirst && f.url == existing.url))
                target << f;
        }
        QCOMPARE(files(m_otherID), target);
        // Sending a single file leaves the selection of other files as it was; sending the
        // selection empties it.
        QCOMPARE(m_selection->selectedIDs().isEmpty(), multi);
        for (const ShelfFile& f : list)
            QVERIFY(QFile::exists(f.url.toLocalFile()));
    }

    // --- Open With ---

    // Launching goes through the desktop's own rules: each field code becomes one argument, quoted where
    // the entry hands it to a shell, so no file name runs as a command.
    void openWithHandsTheFileAsOneArgument_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exec");         // "%s": the recording program
        QTest::addColumn<QStringList>("expected"); // "%p": the file's path, "%u": its URL
        const QString plain = QStringLiteral("%s %f");
        QTest::newRow("spaces") << QStringLiteral("my report final.txt") << plain << QStringList{"%p"};
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\".txt") << QStringLiteral("%s %F")
                                << QStringList{"%p"};
        QTest::newRow("command substitution")
            << QStringLiteral("$(touch pwned) `id`.txt") << QStringLiteral("%s --open %f")
            << QStringList{"--open", "%p"};
        // The program receives the absolute path, which begins with a slash, so the dash of the
        // name cannot be read as an option.
        QTest::newRow("leading dash") << QStringLiteral("-rf.txt") << plain << QStringList{"%p"};
        // An entry without a field code still gets the file, added as the last argument.
        QTest::newRow("no field code")
            << QStringLiteral("a;b|c&d.txt") << QStringLiteral("%s") << QStringList{"%p"};
        // Even for a URL field code a local file arrives as a path, with the space and the "#" as
        // they are in the name.
        QTest::newRow("as a URL, a local file given as its path")
            << QStringLiteral("sp ace#1.txt") << QStringLiteral("%s %U") << QStringList{"%p"};
        // Unquoted, this name would be cut at its semicolons: "cd" would change to the home folder
        // and "touch" would create PWNED there. That is why the home folder is checked afterwards.
        QTest::newRow("a shell in the entry") << QStringLiteral("a;cd;touch PWNED;.txt")
                                              << QStringLiteral("sh -c \"%s %f\"") << QStringList{"%p"};
        QTest::newRow("a shell in the entry, quotes in the name")
            << QStringLiteral("b';cd;touch PWNED;'.txt") << QStringLiteral("sh -c \"%s %f\"")
            << QStringList{"%p"};
        // Unquoting gives "a b" as one argument, "100%%" turns into "100%", and "%c" into the
        // entry's name, so "--title=%c" arrives as "--title=Recorder".
        QTest::newRow("quoted argument, percent, name")
            << QStringLiteral("c.txt") << QStringLiteral("%s \"a b\" 100%% --title=%c %f")
            << QStringList{"a b", "100%", "--title=Recorder", "%p"};
    }
    void openWithHandsTheFileAsOneArgument() {
        QFETCH(QString, name);
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        const QString record =
            installRecorder(QStringLiteral("brimvale-recorder"), QStringLiteral("Recorder"), exec);
        // Every row uses the same id, so the previous row's record would otherwise end the wait
        // below at once.
        QFile::remove(record);
        const QString path = makeFile(name);
        QVERIFY(!path.isEmpty());
        const ShelfFile file = fileAt(path);
        const DesktopEntries::Application app = offeredApp(file, QStringLiteral("brimvale-recorder"));
        QCOMPARE(app.name, QStringLiteral("Recorder"));
        ShelfFileActions::openWithApp(file, app);
        QTRY_VERIFY(QFile::exists(record));
        // The path is not known when the rows are built, so the placeholders are replaced here.
        for (QString& arg : expected) {
            if (arg == QLatin1String("%p"))
                arg = path;
            else if (arg == QLatin1String("%u"))
                arg = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        }
        QCOMPARE(recordedArgs(record), expected);
        QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("PWNED"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(m_prompts->warnings.isEmpty());
    }

    void applicationsDefaultFirst() {
        for (const QString n : {"c", "b", "a", "removed", "hidden"})
            installRecorder(QStringLiteral("brimvale-") + n, QStringLiteral("App ") + n.toUpper(),
                            QStringLiteral("%s %f"));
        const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/applications/");
        QFile hidden(apps + QStringLiteral("brimvale-hidden.desktop"));
        // Appended after installation, so the type index still lists the entry. It has to be left
        // out because of what the entry itself says.
        QVERIFY(hidden.open(QIODevice::Append));
        hidden.write("Hidden=true\n");
        hidden.close();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The first default names an entry that does not exist and must be passed over in favour
        // of the second. The removed association takes away an application that its own entry
        // would offer.
        QVERIFY(writeFile(config + QStringLiteral("/mimeapps.list"),
                          "[Default Applications]\ntext/plain=brimvale-missing.desktop;brimvale-c.desktop;\n"
                          "[Removed Associations]\ntext/plain=brimvale-removed.desktop;\n"));
        const QString notes = makeFile(QStringLiteral("notes.txt"));
        const auto ours = [&notes] {
            QStringList ids;
            for (const DesktopEntries::Application& app :
                 DesktopEntries::applicationsForFile(QUrl::fromLocalFile(notes))) {
                // Other test functions leave entries for text/plain behind, so only the five
                // installed here count. Cutting 9 characters in front and 8 at the end turns
                // "brimvale-hidden.desktop" into "hidden".
                if (app.id.startsWith(QLatin1String("brimvale-")) &&
                    app.id.endsWith(QLatin1String(".desktop")) &&
                    QStringList{"a", "b", "c", "removed", "hidden"}.contains(app.id.mid(9).chopped(8)))
                    ids << app.id;
            }
            return ids;
        };
        // value(0) is an empty string while the list is empty, so the wait can begin before the
        // desktop has noticed the new entries.
        QTRY_COMPARE(ours().value(0), QStringLiteral("brimvale-c.desktop"));
        QStringList rest = ours().mid(1);
        // Only the place of the default is fixed; the order of the others is not part of the
        // check.
        rest.sort();
        QCOMPARE(rest, (QStringList{"brimvale-a.desktop", "brimvale-b.desktop"}));
        // The file would go on deciding the defaults of the test functions that follow.
        QVERIFY(QFile::remove(config + QStringLiteral("/mimeapps.list")));
    }

    // What the desktop adds to an entry: its name in the user's language, the desktop's own default,
    // and a terminal for a program that needs one.
    void desktopChoices() {
        const QString localized = installRecorder(
            QStringLiteral("brimvale-local"), QStringLiteral("Recorder"), QStringLiteral("%s %f"),
            QStringLiteral("text/x-brimvale;"), "Name[eo]=Registrilo\n");
        Q_UNUSED(localized);
        installRecorder(QStringLiteral("brimvale-general"), QStringLiteral("General"),
                        QStringLiteral("%s %f"), QStringLiteral("text/x-brimvale;"));
        const QString terminalRecord =
            installRecorder(QStringLiteral("brimvale-console"), QStringLiteral("Console"),
                            QStringLiteral("%s %f"), QStringLiteral("text/x-brimvale;"), "Terminal=true\n");
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(writeFile(config + QStringLiteral("/mimeapps.list"),
                          "[Default Applications]\ntext/x-brimvale=brimvale-general.desktop;\n"));
        // Both files name a default for the same type. The one with the desktop's prefix wins, so
        // the localized entry comes first, not the general one.
        QVERIFY(writeFile(config + QStringLiteral("/brimvaletest-mimeapps.list"),
                          "[Default Applications]\ntext/x-brimvale=brimvale-local.desktop;\n"));
        const auto names = [] {
            QStringList list;
            for (const DesktopEntries::Application& app :
                 DesktopEntries::applicationsForMimeType(QStringLiteral("text/x-brimvale")))
                list << app.name;
            return list;
        };
        QTRY_COMPARE(names().size(), 3);
        QCOMPARE(names().constFirst(), QStringLiteral("Registrilo"));
        QVERIFY(names().contains(QStringLiteral("Console")));

        const QString path = makeFile(QStringLiteral("console.txt"));
        // Built by hand from the entry's id, so the launch does not depend on the list above.
        const DesktopEntries::Application console{QStringLiteral("brimvale-console.desktop"),
                                                  QStringLiteral("Console"), QString()};
        QFile::remove(terminalRecord);
        // The result tells of a failure: a false value means the launch went through.
        QVERIFY(!DesktopEntries::launch(console, {QUrl::fromLocalFile(path)}));
        QTRY_VERIFY(QFile::exists(terminalRecord));
        QCOMPARE(recordedArgs(terminalRecord), QStringList{path});
        // The recorder's own arguments look the same with or without a terminal. This second
        // record proves that the program was started through one.
        QTRY_VERIFY(QFile::exists(m_dir.filePath(QStringLiteral("terminal.args"))));
        QVERIFY(QFile::remove(config + QStringLiteral("/mimeapps.list")));
        QVERIFY(QFile::remove(config + QStringLiteral("/brimvaletest-mimeapps.list")));
    }

    // Nothing to open with: each command says so in an alert naming the file, and why.
    void failuresAreShown_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("Open, no application for the type") << "open"
                                                           << "Could not open \u201Cblob.bin\u201D";
        QTest::newRow("Open, the file is gone") << "open gone"
                                                << "Could not open \u201Cgone.bin\u201D";
        // This row leaves an entry for application/octet-stream behind. The row that needs a type
        // without an application therefore has to stay before it.
        QTest::newRow("Open With, the program is gone") << "open with"
                                                        << "Could not open \u201Cblob.bin\u201D";
        QTest::newRow("Reveal, no file manager") << "reveal"
                                                 << "Could not show \u201Cblob.bin\u201D in the file manager";
        QTest::newRow("Reveal after archiving, no file manager")
            << "reveal archive"
            << "Could not show \u201Cblob.bin\u201D in the file manager";
    }
    void failuresAreShown() {
        QFETCH(QString, command);
        QFETCH(QString, title);
        // Nor is there a desktop opener to fall back on, whatever this machine has installed.
        const QByteArray path = qgetenv("PATH");
        // The changed PATH would reach the functions that follow, so the guard puts the old value
        // back on each way out.
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", m_dir.path().toUtf8());
        // The length is given because the first byte is zero; without it the content would end
        // there and the file would be empty.
        const QString blob = makeFile(QStringLiteral("blob.bin"), QByteArray("\x00\x01\x02\xff", 4));
        const ShelfFile file = fileAt(blob);
        if (command == QLatin1String("open")) {
            ShelfFileActions::openFile(file);
        } else if (command == QLatin1String("open gone")) {
            ShelfFileActions::openFile(fileAt(m_dir.filePath(QStringLiteral("gone.bin"))));
        } else if (command == QLatin1String("open with")) {
            installRecorder(QStringLiteral("brimvale-vanishing"), QStringLiteral("Vanishing"),
                            QStringLiteral("%s %f"), QStringLiteral("application/octet-stream;"));
            const DesktopEntries::Application app = offeredApp(file, QStringLiteral("brimvale-vanishing"));
            QCOMPARE(app.name, QStringLiteral("Vanishing"));
            // The program goes only after the entry has been offered, so it is the launch that
            // fails and not the search.
            QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("brimvale-vanishing.sh"))));
            ShelfFileActions::openWithApp(file, app);
        } else if (command == QLatin1String("reveal")) {
            ShelfFileActions::revealInFinder(file);
        } else {
            // The way an archive is revealed once it is made. It goes past the file actions, but
            // its alert still ends up in the fake prompts.
            WidgetUserPrompts().reveal(blob);
        }
        QTRY_COMPARE(m_prompts->warnings.size(), 1);
        QCOMPARE(m_prompts->warnings[0].first, title);
        QVERIFY2(!m_prompts->warnings[0].second.isEmpty(), "no reason given");
    }

    // --- Reveal ---

    void revealAsksTheFileManagerForTheFileWhereItIsNow() {
        // A named connection of its own, so the request travels over the session bus to another
        // client as it would to a real file manager.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
        QVERIFY(bus.isConnected());
        FileManagerService service;
        // The object is registered before the service name: whoever sees the name on the bus can
        // already call the object.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        const QString before = makeFile(QStringLiteral("draft one.txt"));
        const ShelfFile file = fileAt(before, true);
        const QString after = m_dir.filePath(QStringLiteral("final one.txt"));
        QVERIFY(QFile::rename(before, after));
        ShelfFileActions::revealInFinder(file);
        // The service lives on this thread, so the call is delivered while the wait runs the event
        // loop. The entry was made as "draft one.txt"; the request names the renamed file, with
        // its space as "%20".
        QTRY_COMPARE(service.shown, QStringList{QUrl::fromLocalFile(after).toString(QUrl::FullyEncoded)});
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    }
};

QTEST_MAIN(TestShelfFileActions)
#include "tst_shelffileactions.moc"
