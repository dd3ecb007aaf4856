// Launching the tools from a shelf window's file menu and what each tool's answer does to the shelf:
// the archive window for real (zip runs), rename on disk with its alert, the flatten and conversion
// windows through their hooks, and the converted shelf.
#include "FakeUserPrompts.h"
#include "MenuActions.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/SystemColors.h"
#include "platform/UserPrompts.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfFileArea.h"
#include "shelf/ShelfSelection.h"
#include "shelf/ShelfToolLauncher.h"
#include "shelf/ShelfWindowView.h"
#include "tools/archive/ZipOptionsView.h"
#include "tools/archive/ZipOptionsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// Lets the enum be a column in conversionOutputs_data and be fetched again in the test.
Q_DECLARE_METATYPE(ConversionOutputMode)

namespace {
// Objects given to deleteLater() normally wait for control to return to the event loop, which does
// not happen in the middle of a test function. Sending the deferred deletes by hand makes them go
// now, so a QPointer to such an object can be checked for null straight away.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Most tests follow one path: setFiles fills the shelf, open shows its window, select and choose
// act as the user would, and the launcher then opens a real window or calls a hook. The test
// answers in place of the tool and looks at what is left on the shelf in m_manager. The others
// build a launcher directly, or call its static function, and need no window.
class TestShelfToolLauncher final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Time stands still until a test advances it, so delays can be checked to the millisecond.
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    // Owned by the test and deleted in cleanup. It stays null in tests that never call open, and
    // deleting null does nothing.
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<FakeUserPrompts> m_prompts;
    QUuid m_id;

    // The shelf must exist, as the result is used unchecked. The list is returned by value, so a
    // copy taken before an action can be compared with the shelf after it.
    QList<ShelfFile> files(const QUuid& id) const { return m_manager->shelf(id)->files; }
    QList<ShelfFile> files() const { return files(m_id); }
    ShelfFileArea* area() const { return m_view->fileArea(); }
    // Missing parent folders are created, so names such as "out/music/b.mp3" work. An existing
    // file is overwritten, and a file that cannot be opened gives an empty path.
    QString makeFile(const QString& name, const QByteArray& content = "content") {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }
    // Edits a copy of the shelf and stores it back through the manager. Each call gives the files
    // new ids, so take any snapshot of files() after it.
    void setFiles(const QStringList& names) {
        Shelf s = *m_manager->shelf(m_id);
        s.files.clear();
        for (const QString& name : names)
            s.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(makeFile(name)), std::nullopt,
                                     std::nullopt});
        QVERIFY(m_manager->updateShelf(s));
    }
    void open() {
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        QCoreApplication::processEvents();
    }
    // Builds the menu for the file in row `clicked` and triggers the entry with the text
    // `command`. What the command covers is decided by the menu and the selection, so the clicked
    // row need not be among the files it acts on. Needs an open window.
    void choose(int clicked, const QString& command) {
        const std::unique_ptr<QMenu> menu(area()->fileContextMenu(files().at(clicked)));
        QAction* action = findMenuAction(menu.get(), command);
        QVERIFY2(action && action->isEnabled(), qPrintable(command));
        action->trigger();
    }
    // Replaces the selection, and an empty list clears it. Call it after setFiles and open: the
    // rows are looked up on the shelf, and the selection belongs to the window's file area.
    void select(const QList<int>& rows) {
        QSet<QUuid> ids;
        for (int row : rows)
            ids.insert(files().at(row).id);
        area()->selection()->setSelectedIDs(ids);
    }
    static QSet<QUuid> idsOf(const QList<ShelfFile>& list) {
        QSet<QUuid> ids;
        for (const ShelfFile& f : list)
            ids.insert(f.id);
        return ids;
    }

private Q_SLOTS:
    void init() {
        // Set up before the manager and taken down after it, so manual time is in force for the
        // manager's whole life.
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        m_manager->setShelves({}); // what an earlier test function stored
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        // The settings object is shared by the whole process and some tests change it, so the
        // values the tests depend on are set again each time.
        AppSettings& settings = AppSettings::shared();
        settings.setCloseWhenEmpty(false);
        settings.setArchiveFormat(ArchiveFormat::zip);
        settings.setArchivePasswordEnabled(false);
        settings.setCreateConvertedShelf(true);
        settings.setClearShelfAfterConversion(false);
        m_prompts = std::make_unique<FakeUserPrompts>();
    }

    void cleanup() {
        // The zip and convert panels are reached through shared and static functions and do not
        // belong to this object, so they would otherwise stay open into the next test.
        if (QWidget* panel = ZipOptionsWindowController::shared().panel())
            panel->close();
        if (QWidget* panel = ShelfToolLauncher::convertPanel())
            panel->close();
        // The view goes while the manager it shows a shelf of still exists. The flush then
        // finishes the deletes that closing the panels may have left pending.
        delete m_view;
        flushDeletes();
        // Some hooks capture local variables of their test by reference. Those are gone by now, so
        // the hooks must not stay installed for a later launch.
        ShelfToolLauncher::setHooks({});
        m_prompts.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // --- Archive ---

    void zipBaseNames_data() {
        // The archive's suggested name depends on what is zipped: one file gives its own name
        // without the extension, the whole shelf gives the shelf's name, and a selection adds
        // "-selected" to that.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one file") << QList<int>{} << QStringLiteral("Zip \"report.pdf\"")
                                  << QStringLiteral("1 file → \"report\"");
        QTest::newRow("all files") << QList<int>{} << QStringLiteral("Zip All 2 Files in Shelf")
                                   << QStringLiteral("2 files → \"Inbox\"");
        // Both files are selected, which is the entire shelf, yet it still counts as a selection
        // and gets the suffix.
        QTest::newRow("selection") << QList<int>{0, 1} << QStringLiteral("Zip 2 Selected Files…")
                                   << QStringLiteral("2 files → \"Inbox-selected\"");
    }
    void zipBaseNames() {
        QFETCH(QList<int>, selected);
        QFETCH(QString, command);
        QFETCH(QString, summary);
        setFiles({"report.pdf", "notes.tar.txt"});
        open();
        select(selected);
        choose(0, command);
        QWidget* panel = ZipOptionsWindowController::shared().panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->windowTitle(), QStringLiteral("Export Options"));
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("summary"))->text(), summary);
    }

    void zipCompletion_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("save panel cancelled") << false;
    }
    void zipCompletion() {
        QFETCH(bool, saved);
        setFiles({"a.txt", "b.txt", "c.txt"});
        open();
        const QList<ShelfFile> before = files();
        select({0, 2});
        // Row 1 is not selected, but the command still takes the two selected files, 0 and 2.
        choose(1, QStringLiteral("Zip 2 Selected Files…"));
        ZipOptionsView* view = ZipOptionsWindowController::shared().view();
        QVERIFY(view);
        // With this off, files may leave the shelf but not the disk, which the loop at the end
        // checks for both rows.
        QVERIFY(!view->removeOriginals());
        const QString archive = m_dir.filePath(QStringLiteral("out.zip"));
        // Without a queued answer the fake save panel acts as cancelled.
        if (saved)
            m_prompts->saveAnswers << archive;
        view->createArchive();
        // The save panel comes only after zip has run, hence the long limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->savePanels.size(), qsizetype(1), 30000);
        if (saved) {
            QTRY_COMPARE_WITH_TIMEOUT(files(), QList<ShelfFile>{before[1]}, 30000);
            QVERIFY(QFile::exists(archive));
            QVERIFY(area()->selection()->selectedIDs().isEmpty());
        } else {
            // There is nothing to wait for when no change is expected, so the event loop gets 50
            // ms in which a wrong removal would show up.
            QTest::qWait(50);
            QCOMPARE(files(), before);
            QCOMPARE(area()->selection()->selectedIDs(), (QSet<QUuid>{before[0].id, before[2].id}));
        }
        for (const ShelfFile& f : before)
            QVERIFY(QFile::exists(f.url.toLocalFile()));
        QVERIFY(m_prompts->warnings.isEmpty());
    }

    // What leaves is the overlap of the ids handed over and the ids reported back: {0, 1} and {1,
    // 2} leave only file 1 to remove. File 0 was handed over but not archived, file 2 was reported
    // but never handed over.
    void archiveCompletionRemovesOnlyHandedFiles() {
        setFiles({"a.txt", "b.txt", "c.txt"});
        const QList<ShelfFile> before = files();
        ShelfSelection selection;
        ShelfToolLauncher launcher(m_id, &selection, {});
        // Of a per-file run where one file failed: only the archived one leaves; an id the window was
        // never given stays.
        launcher.archiveCompleted({before[0].id, before[1].id}, {before[1].id, before[2].id});
        QCOMPARE(files(), (QList<ShelfFile>{before[0], before[2]}));
    }

    // --- Rename ---

    void renameThroughItsWindow() {
        setFiles({"one.txt", "two.txt", "three.txt"});
        // On disk but not on the shelf, so the clash shows only when the rename itself is tried.
        makeFile(QStringLiteral("taken.txt"), "someone else's");
        open();
        const QList<ShelfFile> before = files();
        QList<ShelfFile> shown;
        ShelfToolLauncher::Hooks hooks;
        // The hook answers before it returns, so the whole rename runs inside choose() and the
        // captured locals are still alive.
        hooks.showBatchRename = [&](const QList<ShelfFile>& handed, const std::optional<RenamePreset>& preset,
                                    ShelfToolLauncher::Hooks::RenameApply onApply) {
            shown = handed;
            QVERIFY(!preset);
            // The answer maps each file's id, written without braces, to its new name.
            onApply({{before[0].id.toString(QUuid::WithoutBraces), QStringLiteral("first.txt")},
                     {before[1].id.toString(QUuid::WithoutBraces), QStringLiteral("taken.txt")},
                     {before[2].id.toString(QUuid::WithoutBraces), QStringLiteral("third.txt")}});
        };
        ShelfToolLauncher::setHooks(std::move(hooks));
        choose(0, QStringLiteral("Rename All 3 Files in Shelf"));
        QCOMPARE(shown, before);
        QStringList names;
        for (const ShelfFile& f : files())
            names << f.url.fileName();
        // The failed second rename neither stops the third nor undoes the first, and its shelf
        // entry keeps pointing at the old name.
        QCOMPARE(names, (QStringList{"first.txt", "two.txt", "third.txt"}));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("first.txt"))));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("two.txt"))));
        QFile taken(m_dir.filePath(QStringLiteral("taken.txt")));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        // The file that was in the way keeps its content: a rename does not overwrite.
        QCOMPARE(taken.readAll(), QByteArray("someone else's"));
        // The alert may come after the rename has returned, so this waits for it. Its text gives
        // the old name and the reason.
        QTRY_COMPARE(m_prompts->warnings.size(), 1);
        QCOMPARE(m_prompts->warnings[0].first, QStringLiteral("Some files could not be renamed"));
        QCOMPARE(m_prompts->warnings[0].second, QStringLiteral("two.txt: File exists"));
    }

    // --- Flatten ---

    void flattenCompletion_data() {
        // `answer` says which ids the completion is called with, and `left` which rows must
        // remain. "none" matches no branch in the test, so the completion is not called at all.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("left");
        // A copy leaves the originals where they were, so it reports no ids and the shelf keeps
        // its files.
        QTest::newRow("copy") << QStringLiteral("empty") << QList<int>{0, 1, 2, 3};
        QTest::newRow("move") << QStringLiteral("handed") << QList<int>{0, 3};
        QTest::newRow("run with errors") << QStringLiteral("none") << QList<int>{0, 1, 2, 3};
        QTest::newRow("an id it was not given") << QStringLiteral("handed and more") << QList<int>{0, 3};
    }
    void flattenCompletion() {
        QFETCH(QString, answer);
        QFETCH(QList<int>, left);
        setFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
        open();
        const QList<ShelfFile> before = files();
        QList<ShelfFile> shown;
        QString shelfName;
        ShelfToolLauncher::Hooks::FlattenComplete complete;
        ShelfToolLauncher::Hooks hooks;
        hooks.showFlatten = [&](const QList<ShelfFile>& handed, const QString& name,
                                const std::optional<FlattenPreset>&,
                                ShelfToolLauncher::Hooks::FlattenComplete done) {
            shown = handed;
            shelfName = name;
            // Kept and called only after choose() has returned, the way a real window answers
            // later.
            complete = std::move(done);
        };
        ShelfToolLauncher::setHooks(std::move(hooks));
        select({1, 2});
        choose(0, QStringLiteral("Flatten 2 Selected to Folder…"));
        QCOMPARE(shown, (QList<ShelfFile>{before[1], before[2]}));
        QCOMPARE(shelfName, QStringLiteral("Inbox"));
        QVERIFY(complete);
        if (answer == QLatin1String("empty"))
            complete({});
        else if (answer == QLatin1String("handed"))
            complete(idsOf(shown));
        else if (answer == QLatin1String("handed and more"))
            complete(idsOf(shown) + QSet<QUuid>{before[3].id});
        // In the last data row the answer is {1, 2, 3} but only 1 and 2 were handed over, so 3
        // stays on the shelf.
        QList<ShelfFile> expected;
        for (int i : left)
            expected << before[i];
        QCOMPARE(files(), expected);
    }

    // --- Convert ---

    void convertPanelAndScan() {
        setFiles({"clip.mov", "song.wav"});
        open();
        const QList<ShelfFile> before = files();
        // What one call of the hook received. The panel and progress pointers turn null by
        // themselves if their objects are deleted.
        struct Call {
            QList<ShelfFile> files;
            QPointer<QWidget> panel;
            QString name;
            QPointer<ShelfProgressState> progress;
            bool onMainThread = true;
            ShelfToolLauncher::Hooks::ConversionComplete complete;
        };
        // The hook runs on another thread and could still be running if a failed check ends the
        // test early. It therefore shares ownership of the list and the mutex instead of referring
        // to locals.
        auto calls = std::make_shared<QList<Call>>();
        auto guard = std::make_shared<QMutex>();
        QThread* main = QThread::currentThread();
        ShelfToolLauncher::Hooks hooks;
        hooks.showConversionOptions = [calls, guard,
                                       main](const QList<ShelfFile>& handed, QPointer<QWidget> panel,
                                             const QString& name, QPointer<ShelfProgressState> progress,
                                             ShelfToolLauncher::Hooks::ConversionComplete complete,
                                             const std::optional<ConversionPreset>& preset) {
            Q_UNUSED(preset);
            QMutexLocker lock(guard.get());
            calls->append(
                {handed, panel, name, progress, QThread::currentThread() == main, std::move(complete)});
        };
        ShelfToolLauncher::setHooks(std::move(hooks));
        choose(0, QStringLiteral("Convert \"clip.mov\""));
        QPointer<QWidget> first = ShelfToolLauncher::convertPanel();
        // The panel is already up with its scanning text before the test waits for the hook.
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Convert Files"));
        QCOMPARE(first->size(), QSize(480, 160));
        QVERIFY(first->findChild<QLabel*>(QStringLiteral("convertScanningText"))
                    ->text()
                    .startsWith(QStringLiteral("Scanning files")));
        // The lock is taken anew for each poll and released in between, so the other thread gets
        // its chance to append.
        QTRY_COMPARE(([&] {
                         QMutexLocker lock(guard.get());
                         return calls->size();
                     }()),
                     qsizetype(1));
        {
            // The block ends the lock before the second launch. Held any longer, it would keep the
            // hook from appending, and the next poll would wait forever on a mutex this thread
            // already holds.
            QMutexLocker lock(guard.get());
            const Call& call = calls->at(0);
            QCOMPARE(call.files, QList<ShelfFile>{before[0]});
            QCOMPARE(call.panel.data(), first.data());
            QCOMPARE(call.name, QStringLiteral("Inbox"));
            QCOMPARE(call.progress.data(), m_view->shelfProgress());
            // The hook is called off the main thread, so whatever is installed here must return to
            // the main thread before it touches widgets.
            QVERIFY(!call.onMainThread);
        }
        // A second launch closes the first panel.
        choose(0, QStringLiteral("Convert All 2 Files in Shelf"));
        QVERIFY(ShelfToolLauncher::convertPanel() != first.data());
        // Closing only schedules the first panel's deletion. The flush carries it out, and the
        // QPointer then reads null.
        flushDeletes();
        QVERIFY(!first);
        QTRY_COMPARE(([&] {
                         QMutexLocker lock(guard.get());
                         return calls->size();
                     }()),
                     qsizetype(2));
        QMutexLocker lock(guard.get());
        QCOMPARE(calls->at(1).files, before);
        // The completion of the first launch still acts on what that launch handed over.
        AppSettings::shared().setCreateConvertedShelf(false);
        // Both settings change after the launches and still take effect, so they are read when the
        // completion runs. The first launch handed over only clip.mov, so song.wav stays, although
        // the second launch covered both.
        AppSettings::shared().setClearShelfAfterConversion(true);
        calls->at(0).complete({QUrl::fromLocalFile(makeFile(QStringLiteral("clip.mp4")))},
                              ConversionOutputMode::flatFolder, std::nullopt);
        QCOMPARE(files(), QList<ShelfFile>{before[1]});
    }

    void conversionOutputs_data() {
        QTest::addColumn<bool>("createShelf");
        QTest::addColumn<bool>("clearSources");
        QTest::addColumn<ConversionOutputMode>("mode");
        QTest::addColumn<QStringList>("outputs"); // under out/
        QTest::addColumn<QStringList>("onNewShelf");
        QTest::newRow("flat folder") << true << false << ConversionOutputMode::flatFolder
                                     << QStringList{"a.mp3", "b.png"} << QStringList{"a.mp3", "b.png"};
        // Two outputs lie under music, and both come down to that one folder. c.png lies directly
        // in the output folder and stays a file. The order is that of first appearance: music,
        // c.png, photos.
        QTest::newRow("mirrored tree, top-level items once")
            << true << true << ConversionOutputMode::mirrorTree
            << QStringList{"music/x/a.mp3", "music/b.mp3", "c.png", "photos/d.png"}
            << QStringList{"music", "c.png", "photos"};
        QTest::newRow("no shelf, sources cleared")
            << false << true << ConversionOutputMode::flatFolder << QStringList{"a.mp3"} << QStringList{};
        // Both settings are on, but without outputs neither applies: the sources stay and no shelf
        // is made.
        QTest::newRow("nothing converted")
            << true << true << ConversionOutputMode::flatFolder << QStringList{} << QStringList{};
    }
    void conversionOutputs() {
        QFETCH(bool, createShelf);
        QFETCH(bool, clearSources);
        QFETCH(ConversionOutputMode, mode);
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, onNewShelf);
        AppSettings::shared().setCreateConvertedShelf(createShelf);
        AppSettings::shared().setClearShelfAfterConversion(clearSources);
        setFiles({"a.wav", "b.heic", "kept.txt"});
        const QList<ShelfFile> before = files();
        ShelfSelection selection;
        // One source and one file that is not converted, to show that clearing takes only the
        // source out of the selection.
        selection.setSelectedIDs({before[0].id, before[2].id});
        ShelfToolLauncher launcher(m_id, &selection, {});
        QList<QUrl> urls;
        for (const QString& out : outputs)
            urls << QUrl::fromLocalFile(makeFile(QStringLiteral("out/") + out));
        QList<QUuid> opened;
        QObject observer;
        // A notification without an id is recorded as a null id, so it would fail the comparison
        // below instead of passing unseen.
        NotificationCenter::defaultCenter().addObserver(
            AppNotifications::openSpecificShelf, &observer,
            [&](const Notification& n) { opened << n.uuid().value_or(QUuid()); });

        launcher.handleShelfConversionOutputs({before[0].id, before[1].id}, urls, mode,
                                              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("out"))));

        // The sources go only if the setting asks for it and something was converted.
        const bool cleared = clearSources && !outputs.isEmpty();
        QCOMPARE(files(), cleared ? QList<ShelfFile>{before[2]} : before);
        QCOMPARE(selection.selectedIDs(),
                 (cleared ? QSet<QUuid>{before[2].id} : QSet<QUuid>{before[0].id, before[2].id}));
        const qsizetype shelves = createShelf && !outputs.isEmpty() ? 2 : 1;
        QCOMPARE(m_manager->shelves().size(), shelves);
        // The request to open the new shelf is due 300 ms after the conversion: at 299 nothing may
        // have been sent, and one more millisecond brings it.
        m_scheduler->get().advance(299);
        QVERIFY(opened.isEmpty());
        m_scheduler->get().advance(1);
        // Without a new shelf there is nothing to open, even once the delay is over.
        if (shelves == 1) {
            QVERIFY(opened.isEmpty());
            return;
        }
        // The new shelf is added behind the one from init, so it is at index 1.
        const Shelf converted = m_manager->shelves().at(1);
        QCOMPARE(opened, QList<QUuid>{converted.id});
        QCOMPARE(converted.name, QStringLiteral("Inbox — Converted"));
        QCOMPARE(converted.icon, QStringLiteral("arrow.triangle.2.circlepath"));
        QCOMPARE(converted.colorData, ShelfColorData::fromColor(SystemColors::purple()));
        QStringList expected;
        for (const QString& item : onNewShelf)
            expected << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("out/") + item)).toString();
        auto shelved = [&] {
            QStringList got;
            for (const ShelfFile& f : files(converted.id))
                got << f.url.toString();
            return got;
        };
        // The files may reach the new shelf later than the shelf itself appears, so the list is
        // read afresh until it matches.
        QTRY_COMPARE(shelved(), expected);
    }

    // For a mirrored tree an output is replaced by its top-level item in the output folder, but
    // only if it really lies in there. Outputs that lead elsewhere are passed on unchanged.
    void mirroredTreeStaysInsideItsFolder() {
        const QString out = m_dir.filePath(QStringLiteral("tree"));
        const QString inside = makeFile(QStringLiteral("tree/album/a.mp3"));
        const QString outside = makeFile(QStringLiteral("elsewhere/secret.mp3"));
        // The link makes tree/linked/secret.mp3 look like part of the tree. Judged by its spelling
        // alone it would come down to tree/linked, and the entire elsewhere folder would land on
        // the shelf.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), out + QStringLiteral("/linked")));
        const QList<QUrl> outputs{
            QUrl::fromLocalFile(inside),
            // Spelled as inside, but ".." leads out.
            QUrl::fromLocalFile(out + QStringLiteral("/../elsewhere/secret.mp3")),
            // Inside by name, elsewhere through a folder link.
            QUrl::fromLocalFile(out + QStringLiteral("/linked/secret.mp3")),
        };
        const QList<QUrl> urls = ShelfToolLauncher::convertedShelfURLs(
            outputs, ConversionOutputMode::mirrorTree, QUrl::fromLocalFile(out));
        // Only the first output is reduced, from tree/album/a.mp3 to tree/album.
        QCOMPARE(urls,
                 (QList<QUrl>{QUrl::fromLocalFile(out + QStringLiteral("/album")), outputs[1], outputs[2]}));
        // The path is not needed, only the file and folder that making it left on disk.
        Q_UNUSED(outside);
        // Other modes, and a tree without a folder, take the outputs as they are.
        QCOMPARE(ShelfToolLauncher::convertedShelfURLs(outputs, ConversionOutputMode::flatFolder,
                                                       QUrl::fromLocalFile(out)),
                 outputs);
        QCOMPARE(
            ShelfToolLauncher::convertedShelfURLs(outputs, ConversionOutputMode::mirrorTree, std::nullopt),
            outputs);
    }
};

// These tests open real widgets, so they need a QApplication.
QTEST_MAIN(TestShelfToolLauncher)
#include "tst_shelftoollauncher.moc"
