// Launching the tools from a shelf window's file menu and what each tool's answer does to the shelf,
// through the real tool windows: zip runs, files renamed on disk with the failure alert, flatten copies
// and moves, and a real conversion whose outputs land on a converted shelf.
#include "FakeUserPrompts.h"
#include "FolderScanWatch.h"
#include "MenuActions.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/SystemColors.h"
#include "platform/UserPrompts.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfToolLauncher.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/archive/ZipOptionsView.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"
#include "tools_ui/convert/ConversionOptionsView.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/flatten/FlattenToFolderView.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"
#include "tools_ui/rename/BatchRenameView.h"
#include "tools_ui/rename/BatchRenameWindowController.h"

#include "MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets the enum be stored in a QVariant, which addColumn and QFETCH need for the mode column of
// conversionOutputs.
Q_DECLARE_METATYPE(ConversionOutputMode)

namespace {
// Runs pending deleteLater() calls at once. A null receiver means the events of all objects, and
// restricting the type to DeferredDelete leaves other posted events in the queue.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a descendant widget by object name and type. A null root or a missing name aborts the
// whole test program through qFatal, so callers use the result without a null check.
template <typename T> T* child(QWidget* root, const char* name) {
    T* widget = root ? root->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// Controls that have just been shown get their place on the next turn of the event loop.
void click(QWidget* root, const char* name) {
    QCoreApplication::processEvents();
    auto* button = child<QAbstractButton>(root, name);
    // A radio button takes clicks on its mark and text only.
    const bool marked = qobject_cast<QRadioButton*>(button);
    // A null QPoint makes mouseClick aim at the centre of the widget. In a radio button stretched
    // wider than its text that point can miss, so the click goes 6 pixels from the left edge at
    // half height.
    QTest::mouseClick(button, Qt::LeftButton, {}, marked ? QPoint(6, button->height() / 2) : QPoint());
}

// Replaces the text of a line edit with real key events, so the view reacts as it would to a user.
void type(QWidget* root, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(root, field);
    // The first key replaces the selection. An empty text sends no keys and would leave the old
    // content in place.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
} // namespace

// One temporary folder serves the whole run, while the scheduler, manager, prompts and shelf are
// built anew for each test function and each data row. Files on disk therefore outlive the test
// that wrote them, and names used by several tests must be rewritten or kept apart.
class TestShelfToolLauncher final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds back delayed work: time passes for it only when a test calls advance().
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    // A guarded pointer: it turns null if the window is destroyed elsewhere, which keeps the
    // delete in cleanup() harmless.
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<FakeUserPrompts> m_prompts;
    // Id of the "Inbox" shelf that init() creates; the helpers without an id argument work on this
    // shelf.
    QUuid m_id;

    // Returns the list by value, so a list kept before an action stays a snapshot to compare with
    // afterwards. The id must belong to an existing shelf.
    QList<ShelfFile> files(const QUuid& id) const { return m_manager->shelf(id)->files; }
    QStringList names(const QUuid& id) const {
        QStringList list;
        for (const ShelfFile& f : files(id))
            list << f.url.fileName();
        return list;
    }
    QList<ShelfFile> files() const { return files(m_id); }
    ShelfFileArea* area() const { return m_view->fileArea(); }
    // Writes a file under the temporary folder and returns its full path, or a null string if it
    // cannot be opened. A file already there is truncated, which restores what an earlier data row
    // moved or deleted.
    QString makeFile(const QString& name, const QByteArray& content = "content") {
        const QString path = m_dir.filePath(name);
        // Names may contain folders, such as "out/music/x/a.mp3", and open() does not create
        // missing parents.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }
    // Replaces the whole content of the shelf with newly written files. Every entry gets a new id,
    // so snapshots and selections must be taken after this call.
    void setFiles(const QStringList& names) {
        Shelf s = *m_manager->shelf(m_id);
        s.files.clear();
        for (const QString& name : names)
            s.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(makeFile(name)), std::nullopt,
                                     std::nullopt});
        QVERIFY(m_manager->updateShelf(s));
    }
    // Shows a window for the shelf and lets the event loop deliver the pending show and layout
    // events. It must come before choose() and select(), which reach through the window's file
    // area.
    void open() {
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        QCoreApplication::processEvents();
    }
    // Builds the context menu of the file at index clicked and triggers the entry with this text.
    // The text depends on the shelf and the selection, so finding it enabled is a check in itself.
    // The menu is destroyed on return.
    void choose(int clicked, const QString& command) {
        const std::unique_ptr<QMenu> menu(area()->fileContextMenu(files().at(clicked)));
        QAction* action = findMenuAction(menu.get(), command);
        QVERIFY2(action && action->isEnabled(), qPrintable(command));
        action->trigger();
    }
    // Turns row numbers into the ids the shelf holds now and makes them the selection of the open
    // window. An empty list clears the selection.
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
    // Runs before every test function and every data row. The manual scheduler comes first, so
    // that it is there before anything that could ask for a delay.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        m_manager->setShelves({}); // what an earlier test function stored
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        // The settings object is shared by the whole program and several tests change it, so each
        // value the tests depend on is set again here.
        AppSettings& settings = AppSettings::shared();
        settings.setCloseWhenEmpty(false);
        settings.setArchiveFormat(ArchiveFormat::zip);
        settings.setArchivePasswordEnabled(false);
        settings.setCreateConvertedShelf(true);
        settings.setClearShelfAfterConversion(false);
        settings.setFlattenDefaultDestination(QUrl());
        settings.setFlattenDuplicateMode(FlattenDuplicateMode::keepForReview);
        settings.setFlattenOperation(FlattenOperation::copy);
        // Made anew each time, so recorded warnings and save panels count from zero and no queued
        // answer is left over.
        m_prompts = std::make_unique<FakeUserPrompts>();
    }

    // The tool windows belong to shared controllers that outlive a test, so their panels are
    // closed here, before the shelf window and the manager go. A panel is null when the test never
    // opened that tool.
    void cleanup() {
        if (QWidget* panel = ZipOptionsWindowController::shared().panel())
            panel->close();
        if (QWidget* panel = ShelfToolLauncher::convertPanel())
            panel->close();
        if (QWidget* panel = BatchRenameWindowController::shared().panel())
            panel->close();
        if (QWidget* panel = FlattenToFolderWindowController::shared().panel())
            panel->close();
        delete m_view;
        // Closed panels may have asked for deferred deletion. It has to happen now, while the
        // prompts, manager and scheduler still exist.
        flushDeletes();
        // Torn down in the reverse of the order in init().
        m_prompts.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // --- Archive ---

    void zipBaseNames_data() {
        QTest::addColumn<QStringList>("names");
        // Rows to select before the menu opens; clicked is the row whose menu is used. The two are
        // independent.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("summary");
        const QStringList two{"report.pdf", "notes.tar.txt"};
        QTest::newRow("one file") << two << QList<int>{} << 0 << QStringLiteral("Zip \"report.pdf\"")
                                  << QStringLiteral("1 file → \"report\"");
        QTest::newRow("one file, only the last extension goes")
            << two << QList<int>{} << 1 << QStringLiteral("Zip \"notes.tar.txt\"")
            << QStringLiteral("1 file → \"notes.tar\"");
        // A leading dot starts a name, not an extension: the archive keeps it.
        QTest::newRow("hidden file") << QStringList{".bashrc", "x"} << QList<int>{} << 0
                                     << QStringLiteral("Zip \".bashrc\"")
                                     << QStringLiteral("1 file → \".bashrc\"");
        QTest::newRow("all files") << two << QList<int>{} << 0 << QStringLiteral("Zip All 2 Files in Shelf")
                                   << QStringLiteral("2 files → \"Inbox\"");
        // Both files are selected, which is the whole shelf, yet the selection decides: the
        // archive is called "Inbox-selected", not "Inbox" as in the row above.
        QTest::newRow("selection") << two << QList<int>{0, 1} << 0 << QStringLiteral("Zip 2 Selected Files…")
                                   << QStringLiteral("2 files → \"Inbox-selected\"");
    }
    void zipBaseNames() {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(QString, command);
        QFETCH(QString, summary);
        // The shelf is filled before its window opens, and the selection is set after, because it
        // belongs to the window's file area.
        setFiles(names);
        open();
        select(selected);
        choose(clicked, command);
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
        // Kept for its ids as well as its order: the checks below name files by their place in
        // this list.
        const QList<ShelfFile> before = files();
        // The selection is a.txt and c.txt, while the menu is opened on b.txt. The command still
        // acts on the selection, so b.txt is the one file left on the shelf after a saved run.
        select({0, 2});
        choose(1, QStringLiteral("Zip 2 Selected Files…"));
        ZipOptionsView* view = ZipOptionsWindowController::shared().view();
        QVERIFY(view);
        // With this option off, leaving the shelf must not touch the files on disk, which the loop
        // at the end checks for both rows.
        QVERIFY(!view->removeOriginals());
        const QString archive = m_dir.filePath(QStringLiteral("out.zip"));
        // Has to be queued before the run reaches the save panel. With no answer queued the panel
        // counts as cancelled.
        if (saved)
            m_prompts->saveAnswers << archive;
        view->createArchive();
        // The archive is built after createArchive() returns, so the request for the save panel is
        // waited for, up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->savePanels.size(), qsizetype(1), 30000);
        if (saved) {
            QTRY_COMPARE_WITH_TIMEOUT(files(), QList<ShelfFile>{before[1]}, 30000);
            QVERIFY(QFile::exists(archive));
            // Files that leave the shelf must leave the selection too, or it would hold ids that
            // no longer exist.
            QVERIFY(area()->selection()->selectedIDs().isEmpty());
        } else {
            // Nothing signals that a cancelled run is over. Turning the event loop for 50 ms gives
            // a wrong removal the chance to show.
            QTest::qWait(50);
            QCOMPARE(files(), before);
            QCOMPARE(area()->selection()->selectedIDs(), (QSet<QUuid>{before[0].id, before[2].id}));
        }
        for (const ShelfFile& f : before)
            QVERIFY(QFile::exists(f.url.toLocalFile()));
        QVERIFY(m_prompts->warnings.isEmpty());
    }

    // Calls the completion handler directly, without a window or a real archive, since a partly
    // failed run is hard to bring about through the user interface.
    void archiveCompletionRemovesOnlyHandedFiles() {
        setFiles({"a.txt", "b.txt", "c.txt"});
        const QList<ShelfFile> before = files();
        ShelfSelection selection;
        ShelfToolLauncher launcher(m_id, &selection, {});
        // Of a per-file run where one file failed: only the archived one leaves; an id the window was
        // never given stays.
        launcher.archiveCompleted({before[0].id, before[1].id}, {before[1].id, before[2].id});
        // The handed files are a.txt and b.txt, the archived ones b.txt and c.txt. Only b.txt is
        // in both sets, so a.txt and c.txt stay, in their old order.
        QCOMPARE(files(), (QList<ShelfFile>{before[0], before[2]}));
    }

    // --- Rename ---

    void renameThroughItsWindow() {
        setFiles({"draft1.txt", "draft2.txt", "draft3.txt"});
        // Exists on disk but not on the shelf, so renaming draft2.txt to final2.txt must collide
        // with it.
        makeFile(QStringLiteral("final2.txt"), "someone else's");
        open();
        choose(0, QStringLiteral("Rename All 3 Files in Shelf"));
        BatchRenameView* view = BatchRenameWindowController::shared().view();
        QVERIFY(view && view->window()->isVisible());
        QCOMPARE(view->files(), files());
        type(view, "findField", QStringLiteral("draft"));
        type(view, "replaceField", QStringLiteral("final"));
        auto* apply = child<QPushButton>(view, "applyButton");
        // A disabled button ignores clicks, so wait until the typed rule has enabled it.
        QTRY_VERIFY(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);

        // One failure does not stop the run or undo it: draft1 and draft3 are renamed, while
        // draft2 keeps its name and its place on the shelf.
        QTRY_COMPARE(names(m_id), (QStringList{"final1.txt", "draft2.txt", "final3.txt"}));
        for (const char* name : {"final1.txt", "draft2.txt", "final3.txt"})
            QVERIFY2(QFile::exists(m_dir.filePath(QLatin1String(name))), name);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("draft1.txt"))));
        // The content is read because the name alone would not show whether the rename had
        // overwritten the other file.
        QFile taken(m_dir.filePath(QStringLiteral("final2.txt")));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("someone else's"));
        // One alert stands for the whole run and lists the failed file under its old name. It may
        // arrive after the shelf has changed, hence the wait.
        QTRY_COMPARE(m_prompts->warnings.size(), 1);
        QCOMPARE(m_prompts->warnings[0].first, QStringLiteral("Some files could not be renamed"));
        QCOMPARE(m_prompts->warnings[0].second, QStringLiteral("draft2.txt: File exists"));
    }

    // --- Flatten ---

    void flattenThroughItsWindow_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("oneMissing"); // a selected file is gone from disk: the run has an error
        // Names expected on the shelf afterwards, in order.
        QTest::addColumn<QStringList>("left");
        QTest::newRow("copy") << false << false << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
        QTest::newRow("move") << true << false << QStringList{"a.txt", "d.txt"};
        // A single error keeps every entry on the shelf, even b.txt, which really was moved: the
        // checks below find it in the target folder and no longer in its old place.
        QTest::newRow("move with an error")
            << true << true << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
    }
    void flattenThroughItsWindow() {
        QFETCH(bool, move);
        QFETCH(bool, oneMissing);
        QFETCH(QStringList, left);
        setFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
        // Each row gets its own folder, such as "flat copy" or "flat move", because the temporary
        // folder is shared and files from an earlier row would upset the listing below.
        const QString out = m_dir.filePath(QStringLiteral("flat ") + QLatin1String(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out));
        // Set before the tool is launched, so the window starts with a destination and no folder
        // has to be picked.
        AppSettings::shared().setFlattenDefaultDestination(QUrl::fromLocalFile(out));
        // Row 2 is c.txt. It disappears from disk only; its shelf entry stays and is selected
        // below.
        if (oneMissing)
            QVERIFY(QFile::remove(files().at(2).url.toLocalFile()));
        open();
        select({1, 2});
        choose(0, QStringLiteral("Flatten 2 Selected to Folder…"));
        FlattenToFolderView* view = FlattenToFolderWindowController::shared().view();
        QVERIFY(view && view->window()->isVisible());
        QCOMPARE(child<QLabel>(view, "subtitle")->text(),
                 FlattenToFolderView::subtitleText(2, QStringLiteral("Inbox")));
        click(view, move ? "operation_move" : "operation_copy");
        // Confirms that the click landed on the radio button before the run depends on it.
        QCOMPARE(view->operation(), move ? FlattenOperation::move : FlattenOperation::copy);
        click(view, "flattenButton");
        QTRY_VERIFY(!view->isFlattening());
        QCOMPARE(view->resultIsError(), oneMissing);
        QTRY_COMPARE(names(m_id), left);
        // Only the selected files went to the folder; a copy left them in place as well.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (oneMissing ? QStringList{"b.txt"} : QStringList{"b.txt", "c.txt"}));
        // c.txt is left out because its fate differs by row. Of the others only b.txt was
        // selected, so it alone is gone from its old place, and only after a move.
        for (const char* name : {"a.txt", "b.txt", "d.txt"})
            QCOMPARE(QFile::exists(m_dir.filePath(QLatin1String(name))), !move || name[0] != 'b');
    }

    // --- Convert ---

    void convertThroughItsWindow() {
        AppSettings::shared().setClearShelfAfterConversion(true);
        setFiles({"notes.txt"});
        // The song is added by hand because setFiles() writes plain text, and a real conversion
        // needs a playable sound file. A fifth of a second keeps the run short.
        Shelf shelf = *m_manager->shelf(m_id);
        const QString song = m_dir.filePath(QStringLiteral("song.wav"));
        fixtures::AudioSpec wanted;
        wanted.seconds = 0.2;
        QVERIFY(fixtures::writeAudio(song, wanted));
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(song), std::nullopt, std::nullopt});
        QVERIFY(m_manager->updateShelf(shelf));
        open();
        QList<QUuid> opened;
        QObject observer;
        // A notification without an id is recorded as a null id, so it would fail the comparisons
        // below and not pass unseen.
        EventBus::shared().addObserver(AppNotifications::openSpecificShelf, &observer,
                                       [&](const Notification& n) { opened << n.uuid().value_or(QUuid()); });

        // A second launch closes the panel of the first.
        choose(1, QStringLiteral("Convert All 2 Files in Shelf"));
        // Guarded because the second launch may destroy this panel; the check further down accepts
        // either a destroyed or a hidden one.
        QPointer<QWidget> first = ShelfToolLauncher::convertPanel();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Convert Files"));
        choose(1, QStringLiteral("Convert \"song.wav\""));
        QWidget* panel = ShelfToolLauncher::convertPanel();
        QVERIFY(panel && panel != first.data() && panel->isVisible());
        QCOMPARE(panel, ConversionOptionsWindowController::shared().panel());
        QVERIFY(!first || !first->isVisible());

        // The panel is shown before its options view exists, so the view is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(ConversionOptionsWindowController::shared().view(), 60000);
        ConversionOptionsView* view = ConversionOptionsWindowController::shared().view();
        const QString out = m_dir.filePath(QStringLiteral("converted"));
        QVERIFY(QDir().mkpath(out));
        // Queued before the click on chooseFolder, which takes this answer in place of a real
        // dialog.
        m_prompts->folderAnswers << out;
        click(view, "outputMode_flatFolder");
        click(view, "chooseFolder");
        click(view, "convertButton");
        // Checked straight after the click, before this test turns the event loop again, so a
        // short conversion cannot have gone by unseen.
        QVERIFY(m_view->shelfProgress()->phase().isRunning());

        // The new shelf is appended after the source shelf, which makes it index 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->shelves().size(), qsizetype(2), 60000);
        const Shelf converted = m_manager->shelves().at(1);
        QCOMPARE(converted.name, QStringLiteral("Inbox — Converted"));
        // The converted source left its shelf once found; the file that was not handed over stayed.
        QTRY_COMPARE(names(m_id), QStringList{"notes.txt"});
        QVERIFY(QFile::exists(song));
        const QStringList written = QDir(out).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        // The extension depends on the format the options view starts with, so only the base name
        // is fixed here.
        QVERIFY2(written[0].startsWith(QLatin1String("song.")), qPrintable(written[0]));
        QTRY_COMPARE(names(converted.id), written);
        // Real time has passed during the conversion, but the manual scheduler has not moved, so
        // the new shelf must not have been opened yet.
        QVERIFY(opened.isEmpty());
        m_scheduler->get().advance(ShelfToolLauncher::convertedShelfOpenDelayMs);
        QCOMPARE(opened, QList<QUuid>{converted.id});
        QVERIFY(m_prompts->warnings.isEmpty());
    }

    // Covers the handling of finished outputs without running a converter: each row gives the
    // settings, the outputs and the sources that produced them.
    void conversionOutputs_data() {
        QTest::addColumn<bool>("createShelf");
        QTest::addColumn<bool>("clearSources");
        QTest::addColumn<ConversionOutputMode>("mode");
        QTest::addColumn<QStringList>("outputs");    // under out/
        QTest::addColumn<QStringList>("gaveOutput"); // the handed files that gave them
        QTest::addColumn<QStringList>("onNewShelf");
        QTest::newRow("flat folder") << true << false << ConversionOutputMode::flatFolder
                                     << QStringList{"a.mp3", "b.png"} << QStringList{"a.wav", "b.heic"}
                                     << QStringList{"a.mp3", "b.png"};
        // Both files under music/ collapse into one entry for that folder, and photos/d.png
        // becomes photos. A file directly under out/ stays itself. The order is that of first
        // appearance.
        QTest::newRow("mirrored tree, top-level items once")
            << true << true << ConversionOutputMode::mirrorTree
            << QStringList{"music/x/a.mp3", "music/b.mp3", "c.png", "photos/d.png"}
            << QStringList{"a.wav", "b.heic"} << QStringList{"music", "c.png", "photos"};
        // b.heic was handed over but gave no output, so it stays although clearing is on.
        QTest::newRow("no shelf, only converted sources cleared")
            << false << true << ConversionOutputMode::flatFolder << QStringList{"a.mp3"}
            << QStringList{"a.wav"} << QStringList{};
        // Both settings are on, yet without outputs no shelf is made and no source leaves.
        QTest::newRow("nothing converted") << true << true << ConversionOutputMode::flatFolder
                                           << QStringList{} << QStringList{} << QStringList{};
    }
    void conversionOutputs() {
        QFETCH(bool, createShelf);
        QFETCH(bool, clearSources);
        QFETCH(ConversionOutputMode, mode);
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, gaveOutput);
        QFETCH(QStringList, onNewShelf);
        AppSettings::shared().setCreateConvertedShelf(createShelf);
        AppSettings::shared().setClearShelfAfterConversion(clearSources);
        // Only the first two files are handed to the converter below; kept.txt must survive every
        // row.
        setFiles({"a.wav", "b.heic", "kept.txt"});
        const QList<ShelfFile> before = files();
        ShelfSelection selection;
        // Mixes a file that may leave with one that never does, to show that the selection loses
        // exactly the files that left the shelf.
        selection.setSelectedIDs({before[0].id, before[2].id});
        ShelfToolLauncher launcher(m_id, &selection, {});
        QList<QUrl> urls;
        for (const QString& out : outputs)
            urls << QUrl::fromLocalFile(makeFile(QStringLiteral("out/") + out));
        QList<QUrl> sources;
        for (const QString& name : gaveOutput)
            sources << QUrl::fromLocalFile(m_dir.filePath(name));
        QList<QUuid> opened;
        QObject observer;
        EventBus::shared().addObserver(AppNotifications::openSpecificShelf, &observer,
                                       [&](const Notification& n) { opened << n.uuid().value_or(QUuid()); });

        launcher.handleShelfConversionOutputs({before[0].id, before[1].id}, urls, sources, mode,
                                              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("out"))));

        // Only handed files that gave an output leave the shelf.
        QList<ShelfFile> staying;
        // The expected rest is worked out from the row: with clearing off it is everything,
        // otherwise everything except the sources. In the mirrored row only kept.txt remains.
        for (const ShelfFile& file : before)
            if (!clearSources || !sources.contains(file.url))
                staying << file;
        // They are found first, off the main thread.
        QTRY_COMPARE(files(), staying);
        QCOMPARE(selection.selectedIDs(),
                 (clearSources && sources.contains(before[0].url) ? QSet<QUuid>{before[2].id}
                                                                  : QSet<QUuid>{before[0].id, before[2].id}));
        const qsizetype shelves = createShelf && !outputs.isEmpty() ? 2 : 1;
        QCOMPARE(m_manager->shelves().size(), shelves);
        // Fixes the delay at exactly 300 ms: nothing opens after 299, and one more millisecond is
        // enough. A changed delay constant needs these numbers changed too.
        m_scheduler->get().advance(299);
        QVERIFY(opened.isEmpty());
        m_scheduler->get().advance(1);
        // No second shelf was made, so nothing may open even once the delay is over.
        if (shelves == 1) {
            QVERIFY(opened.isEmpty());
            return;
        }
        const Shelf converted = m_manager->shelves().at(1);
        QCOMPARE(opened, QList<QUuid>{converted.id});
        QCOMPARE(converted.name, QStringLiteral("Inbox — Converted"));
        QCOMPARE(converted.icon, QStringLiteral("arrow.triangle.2.circlepath"));
        QCOMPARE(converted.colorData, ShelfColorData::fromColor(SystemColors::purple()));
        QStringList expected;
        for (const QString& item : onNewShelf)
            expected << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("out/") + item)).toString();
        // Reads the shelf again on every retry, because its files can arrive after the shelf
        // itself. Order counts in the comparison.
        auto shelved = [&] {
            QStringList got;
            for (const ShelfFile& f : files(converted.id))
                got << f.url.toString();
            return got;
        };
        QTRY_COMPARE(shelved(), expected);
    }

    // Handed files renamed on disk after they were added are found off the main thread, which goes on
    // turning meanwhile, reading their folder once; those that gave an output leave the shelf.
    void convertedSourcesThatMovedLeaveTheShelf() {
        // No new shelf is wanted here, so the only effect to watch is the removal of sources.
        AppSettings::shared().setCreateConvertedShelf(false);
        AppSettings::shared().setClearShelfAfterConversion(true);
        const QList<ShelfFile> moved = makeMovedFiles(m_dir.filePath(QStringLiteral("moved")), 20);
        Shelf shelf = *m_manager->shelf(m_id);
        shelf.files = moved;
        QVERIFY(m_manager->updateShelf(shelf));
        QList<QUrl> sources;
        QSet<QUuid> handed;
        // All 20 files are handed over, but only those at even positions are reported as sources,
        // under the place where they are now and not the one first stored.
        for (qsizetype i = 0; i < moved.size(); ++i) {
            handed.insert(moved[i].id);
            if (i % 2 == 0)
                sources << moved[i].resolvedURL();
        }
        // The launcher also has to work without a selection.
        ShelfToolLauncher launcher(m_id, nullptr, {});
        // Created after the resolvedURL() calls above, so that folder reads made by those calls
        // are not counted.
        FolderScanWatch watch;
        launcher.handleShelfConversionOutputs(handed, {QUrl::fromLocalFile(makeFile("out/x.mp3"))}, sources,
                                              ConversionOutputMode::flatFolder, std::nullopt);
        // Ten of the 20 entries remain, the odd positions. Position 0 has left, so the first one
        // is now moved[1].
        QTRY_COMPARE(files().size(), moved.size() / 2);
        QCOMPARE(files().constFirst(), moved[1]);
        QCOMPARE(watch.scansOnMainThread(), 0);
        QCOMPARE(watch.scans(), 1);
        QCOMPARE(watch.ticksDuringScans(), 1);
    }

    // Tests the static mapping from outputs to shelf entries directly; no launcher or window takes
    // part.
    void mirroredTreeStaysInsideItsFolder() {
        const QString out = m_dir.filePath(QStringLiteral("tree"));
        const QString inside = makeFile(QStringLiteral("tree/album/a.mp3"));
        const QString outside = makeFile(QStringLiteral("elsewhere/secret.mp3"));
        // The first argument is the target and the second the link, so tree/linked leads to the
        // elsewhere folder.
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
        // Only the file that really lies in the tree is replaced by its top-level folder, album.
        // The two that lead outside stay as their own file URLs, so neither "linked" nor the
        // elsewhere folder is shelved as a whole.
        QCOMPARE(urls,
                 (QList<QUrl>{QUrl::fromLocalFile(out + QStringLiteral("/album")), outputs[1], outputs[2]}));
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

// Creates the application object the widgets need and runs the test slots. The moc file is
// included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestShelfToolLauncher)
#include "tst_shelftoollauncher.moc"
