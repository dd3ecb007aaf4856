// A shelf window's files shown offscreen over a real shelf manager and real files: the switch between
// the drop zone and the files, the height rules, row and tile texts, clicks and the selection, the
// drag threshold, removals and their save, Ctrl+A and Space, and the preview panel.
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "platform/Scheduler.h"
#include "platform/StoredFileWriter.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/EmptyDropZone.h"
#include "shelf_ui/FileIconCache.h"
#include "shelf_ui/GridFileCellDelegate.h"
#include "shelf_ui/PreviewPanel.h"
#include "shelf_ui/QuickLook.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfFileItemLook.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"
#include "shelf_ui/ShelfFileRowDelegate.h"
#include "shelf_ui/ShelfItemAnimations.h"
#include "shelf_ui/ShelfKeyMonitor.h"
#include "shelf_ui/ShelfWindowView.h"

#include "DesktopPalette.h"
#include "PictureChecks.h"
#include "ThemeScreenshots.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The data functions pass these enums through typed test columns, which need the types declared to
// the meta-type system before their first use.
Q_DECLARE_METATYPE(ShelfLayout)
Q_DECLARE_METATYPE(ShelfSize)

namespace {
// The header bar and its divider above the file area.
constexpr int headerHeight = 47 + 1;

// processEvents() does not carry out deleteLater() requests made at the same loop level, so they
// are asked for by type here, for all objects of this thread.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Delivers the event directly, so its effect is there when the call returns. A move carries no
// causing button, only the ones held; for a release "buttons" is empty, since it describes the
// state after the event.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF global = target->mapToGlobal(QPointF(pos));
    QMouseEvent event(type, QPointF(pos), QPointF(pos), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// Press and release at one point, without a move before them. Parts that appear only under the
// pointer need a separate move first.
void click(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, modifiers);
    sendMouse(target, QEvent::MouseButtonRelease, pos, Qt::NoButton, modifiers);
}

// One tile: 4 above the icon, 40 for it, 4 between, two lines of the name's font and 4 below. With
// a line height of 13 that is 52 + 26 = 78. Two lines are counted however short the name is, so
// the result depends on the machine's font but not on the files.
int tileHeight() {
    return 4 + 40 + 4 + 2 * QFontMetrics(ShelfFileItemLook::forTheme(AppTheme::system).font(10)).height() + 4;
}
} // namespace

// Every widget other than a shelf window that is shown as a window of its own while it watches.
class WindowShows final : public QObject {
public:
    // Installed on the application, the filter sees the events of every object on this thread,
    // including widgets that are made later. It watches for as long as this object lives.
    WindowShows() { qApp->installEventFilter(this); }
    ~WindowShows() override { qApp->removeEventFilter(this); }
    QStringList shown() const { return m_shown; }

protected:
    // Asks for the state at the moment of showing: a widget shown before it gets a parent is a
    // window then, even if it is placed in a layout right after. The event is only noted and
    // passed on, so behaviour does not change.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !qobject_cast<const ShelfWindowView*>(widget))
                m_shown << QString::fromLatin1(widget->metaObject()->className());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList m_shown;
};

// Each function starts with a new manager, one shelf called Inbox and known settings; it fills the
// shelf, calls open() and then works on the window. The temporary folder is shared by all
// functions, so a name written twice is overwritten. Time on the manual scheduler and in the item
// animations moves only when a test advances it, while QTRY checks wait in real time.
class TestShelfFileArea final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<PresetStore> m_presets;
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<QAbstractItemModelTester> m_fileModelTester;
    QUuid m_id;

    Shelf shelf() const { return *m_manager->shelf(m_id); }
    QList<ShelfFile> files() const { return shelf().files; }
    // Every call creates new ids, also for paths that were already on the shelf, so ids noted
    // earlier are no longer valid. The entries have no bookmark; a test that needs one adds it
    // afterwards.
    void setFiles(const QStringList& paths) {
        Shelf s = shelf();
        s.files.clear();
        for (const QString& path : paths)
            s.files.append(
                ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
        QVERIFY(m_manager->updateShelf(s));
    }
    // The paths do not exist. That is enough for tests of layout, clicks and motion, and makes a
    // shelf of thousands of files cheap.
    void setFileCount(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << QStringLiteral("/nowhere/file%1.txt").arg(i);
        setFiles(paths);
    }
    // An existing file is overwritten, which tests use to change a file under an open window. An
    // empty result means it could not be opened.
    QString makeFile(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }
    // Settings that should hold from the start are made before this call. A test that opens a
    // second window deletes the first one itself: the pointer is simply replaced, and cleanup()
    // removes only the last.
    ShelfWindowView* open() {
        m_view = new ShelfWindowView(m_id);
        // Qt's own checks of the item model run over the shelf's files while the test drives the window.
        m_fileModelTester = std::make_unique<QAbstractItemModelTester>(
            m_view->fileArea()->fileModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_view->show();
        QCoreApplication::processEvents();
        return m_view;
    }
    ShelfFileArea* area() const { return m_view->fileArea(); }
    ShelfFileListView* list() const { return area()->fileView(); }
    QWidget* viewport() const { return list()->viewport(); }
    // In coordinates of the viewport, which is also where the mouse events are sent. It follows
    // scrolling, and works for tiles too.
    QRect rowRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }
    // The casts here are unchecked: this one holds while the layout is a list, the next while it
    // is a grid. After a change of layout the pointer has to be fetched again.
    auto* rowDelegate() const { return static_cast<ShelfFileRowDelegate*>(list()->itemDelegate()); }
    auto* cellDelegate() const { return static_cast<GridFileCellDelegate*>(list()->itemDelegate()); }
    // Rows are looked up in the shelf as it is now, so the result changes meaning after a removal.
    QSet<QUuid> idsOf(const QList<int>& rows) const {
        QSet<QUuid> ids;
        for (int row : rows)
            ids.insert(files().at(row).id);
        return ids;
    }
    // Reads what has really reached the disk, after the writer's queue is empty. A save still
    // waiting on the scheduler is not in it; tests that use this without advancing the time
    // therefore check an immediate save.
    QByteArray storedShelves() const {
        StoredFileWriter::shared().flush();
        QFile file(m_manager->storageDirectory() + QStringLiteral("/shelves.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void bothLayouts() {
        QTest::addColumn<ShelfLayout>("layout");
        QTest::newRow("rows") << ShelfLayout::list;
        QTest::newRow("tiles") << ShelfLayout::grid;
    }
    static QByteArray stored(const QUuid& id) {
        return id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
    }

private Q_SLOTS:
    // The settings are shared by the whole process, so each one the tests change is put back here;
    // otherwise the result would depend on which function ran before.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(200, 100, 0)),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("presets.json")));
        m_presets = std::make_unique<PresetStore>(*m_defaults);
        // The store is shared by plain pointer. It has to be withdrawn in cleanup() before the
        // object goes.
        PresetStore::setShared(m_presets.get());
        AppSettings& settings = AppSettings::shared();
        settings.setTheme(AppTheme::system);
        settings.setShelfSize(ShelfSize::compact);
        settings.setShelfLayout(ShelfLayout::list);
        settings.setCloseWhenEmpty(false);
    }

    // The model tester goes first because the model it watches belongs to the window. The window
    // and its deferred deletions follow while manager and presets still exist, and the scheduler
    // goes last.
    void cleanup() {
        m_fileModelTester.reset();
        // The preview panel does not belong to the shelf window. Left visible, it would make the
        // next request for a preview close it instead of opening it.
        if (PreviewPanel* panel = QuickLook::panel())
            panel->hide();
        delete m_view;
        flushDeletes();
        PresetStore::setShared(nullptr);
        m_presets.reset();
        m_defaults.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // --- The switch and its heights ---

    void heightRules_data() {
        QTest::addColumn<ShelfLayout>("layout");
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("indicator");
        const int tile = tileHeight();
        // Margins of 6 above and below one row of 26, so 38. Five rows with four gaps of 2 give 12
        // + 130 + 8 = 150, exactly the limit; a sixth makes the list scroll.
        QTest::newRow("list, one row") << ShelfLayout::list << ShelfSize::compact << 1 << 6 + 26 + 6 << false;
        QTest::newRow("list, five rows fill it")
            << ShelfLayout::list << ShelfSize::compact << 5 << 150 << false;
        QTest::newRow("list, six scroll") << ShelfLayout::list << ShelfSize::compact << 6 << 150 << true;
        // Two rows of 38, the gap of 2 and both margins make 90. Five rows give 12 + 190 + 8 =
        // 210, the limit for the large size.
        QTest::newRow("large list, two rows")
            << ShelfLayout::list << ShelfSize::large << 2 << 12 + 2 * 38 + 2 << false;
        QTest::newRow("large list, five rows") << ShelfLayout::list << ShelfSize::large << 5 << 210 << false;
        QTest::newRow("large list, thousands")
            << ShelfLayout::list << ShelfSize::large << 3000 << 210 << true;
        // Three tiles fill one row, with 16 for the margins. Nine make three rows with two gaps of
        // 8.
        QTest::newRow("grid, one row") << ShelfLayout::grid << ShelfSize::compact << 3 << 16 + tile << false;
        // With tiles of 78 the sum is 16 + 234 + 16 = 266, which the limit cuts to 252; smaller
        // fonts stay below it. No indicator is expected either way.
        QTest::newRow("grid, nine") << ShelfLayout::grid << ShelfSize::compact << 9
                                    << std::min(252, 16 + 3 * tile + 16) << false;
        // The tenth tile begins a fourth row, which passes 252 with any font. The shelf size makes
        // no difference to a grid.
        QTest::newRow("grid, ten scroll") << ShelfLayout::grid << ShelfSize::large << 10 << 252 << true;
    }
    void heightRules() {
        QFETCH(ShelfLayout, layout);
        QFETCH(ShelfSize, size);
        QFETCH(int, count);
        QFETCH(int, height);
        QFETCH(bool, indicator);
        AppSettings::shared().setShelfLayout(layout);
        AppSettings::shared().setShelfSize(size);
        setFileCount(count);
        ShelfWindowView* view = open();
        QVERIFY(area()->isVisible());
        // Drop zone and files exclude each other, so the visible file area alone does not prove
        // the switch.
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("emptyDropZoneFrame"))->isVisible());
        // The favourites row stands above the files and adds its own height.
        const int row = view->findChild<QWidget*>(QStringLiteral("favoritesRow"))->height();
        QVERIFY(row > 0);
        QCOMPARE(list()->height(), height);
        QCOMPARE(area()->height(), row + height);
        // The window adds up from the header with its divider, 48, the favourites and the list.
        // With one compact row that is 48 + 38 plus the height of the favourites.
        QCOMPARE(view->height(), headerHeight + row + height);
        QCOMPARE(list()->verticalScrollBar()->isVisible(), indicator);
        QCOMPARE(list()->viewMode(), layout == ShelfLayout::grid ? QListView::IconMode : QListView::ListMode);
        if (layout == ShelfLayout::grid) {
            // Three columns whatever the width the indicator leaves.
            const QRect third = list()->visualRect(list()->model()->index(2, 0));
            // Index 2 is the third tile. If the indicator's width pushed it out of the row, its
            // top would be lower than that of the first.
            const QRect first = list()->visualRect(list()->model()->index(0, 0));
            QCOMPARE(third.top(), first.top());
            QVERIFY(third.right() < list()->viewport()->width());
        }
    }

    void followsTheSettingsAndFilesAtOnce() {
        setFileCount(6);
        ShelfWindowView* view = open();
        QCOMPARE(list()->height(), 150);
        AppSettings::shared().setShelfSize(ShelfSize::large);
        // A new height is reached after a while, so it is waited for. The view mode below changes
        // within the call and is compared directly.
        QTRY_COMPARE(list()->height(), 210);
        AppSettings::shared().setShelfLayout(ShelfLayout::grid);
        QCOMPARE(list()->viewMode(), QListView::IconMode);
        // Six tiles make two rows: margins 16, two tile heights and one gap of 8, for example 180
        // with tiles of 78.
        QTRY_COMPARE(list()->height(), std::min(252, 16 + 2 * tileHeight() + 8));
        AppSettings::shared().setShelfSize(ShelfSize::compact);
        QCoreApplication::processEvents();
        // The height must not move, because tiles have the same size in both shelf sizes. A round
        // of events comes first so that a wrong change could show.
        QCOMPARE(list()->height(), std::min(252, 16 + 2 * tileHeight() + 8));
        // The last file leaving brings the drop zone back.
        setFileCount(0);
        QCoreApplication::processEvents();
        QVERIFY(!area()->isVisible());
        auto* zone = view->findChild<EmptyDropZone*>(QStringLiteral("emptyDropZone"));
        QVERIFY(zone && zone->isVisible());
        // Stands for a drag over the window. The flag reaches the zone at once, while its scale
        // moves there over time.
        view->setIsTargeted(true);
        QVERIFY(zone->isTargeted());
        // It springs to its larger size and back.
        QTRY_VERIFY(zone->scale() > 1.0);
        QTRY_COMPARE(zone->scale(), EmptyDropZone::targetedScale);
        view->setIsTargeted(false);
        QVERIFY(!zone->isTargeted());
        QTRY_COMPARE(zone->scale(), 1.0);
    }

    // An empty shelf's drop zone in every theme, readable; kept where BRIMVALE_SCREENSHOTS names.
    void emptyShelfInEachTheme_data() { ThemeScreenshots::addRows(); }
    void emptyShelfInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        ShelfWindowView* view = open();
        // Runs whatever was scheduled for the first two seconds, so that the picture shows the
        // window at rest.
        m_scheduler->get().advance(2000);
        const QImage image = view->grab().toImage();
        // The palette belongs to the whole application. It is put back as soon as the picture is
        // taken, before a failing check can leave the function.
        QApplication::setPalette(DesktopPalette::light());
        QVERIFY(ThemeScreenshots::keep(image, QStringLiteral("emptyshelf"), theme, darkDesktop));
        const auto* zone = view->findChild<QWidget*>(QStringLiteral("emptyDropZone"));
        QVERIFY(zone && zone->isVisible());
        // The picture has device pixels, so the zone's rectangle is converted with the picture's
        // pixel ratio before it is measured.
        const QRect area = PictureChecks::areaIn(view, zone, image.devicePixelRatio());
        const double ink = PictureChecks::inkContrast(image, area);
        QVERIFY2(ink >= 3, qPrintable(QString::number(ink)));
    }

    // Empty shelves share one picture of their drop zone; it still follows the theme, the desktop and a
    // drag over the shelf.
    void dropZonePictureFollowsThemeAndDrag() {
        AppSettings::shared().setTheme(AppTheme::light);
        ShelfWindowView* view = open();
        auto* zone = view->findChild<EmptyDropZone*>(QStringLiteral("emptyDropZone"));
        QVERIFY(zone && zone->isVisible());
        // The events are processed first, so that a change of theme or palette has reached the
        // zone before it is drawn.
        const auto picture = [&] {
            QCoreApplication::processEvents();
            return zone->grab().toImage();
        };
        const QImage light = picture();
        AppSettings::shared().setTheme(AppTheme::retro);
        const QImage retro = picture();
        QVERIFY(PictureChecks::differingPixels(light, retro) > 0);
        // The desktop's palette counts for the system theme, so both are changed together and both
        // are put back below.
        QApplication::setPalette(DesktopPalette::dark());
        AppSettings::shared().setTheme(AppTheme::system);
        const QImage systemDark = picture();
        QApplication::setPalette(DesktopPalette::light());
        AppSettings::shared().setTheme(AppTheme::light);
        // Returning to the first theme must give the very same picture. One left over from the
        // retro or the dark look would be noticed here.
        QCOMPARE(picture(), light);
        QVERIFY(PictureChecks::differingPixels(light, systemDark) > 0);
        view->setIsTargeted(true);
        // Waits until the zone is at rest in its larger size. Only at rest can pictures be
        // compared exactly, as the last check does after the way back.
        QTRY_COMPARE(zone->scale(), EmptyDropZone::targetedScale);
        QVERIFY(PictureChecks::differingPixels(light, picture()) > 0);
        view->setIsTargeted(false);
        QTRY_COMPARE(zone->scale(), 1.0);
        QCOMPARE(picture(), light);
    }

    // The bar under the files is made when the first file comes; no part of it may show as a window
    // of its own on the way, not even for a moment (on a desktop that is a small empty window flashing).
    void theFirstFilesShowNoOtherWindow_data() {
        QTest::addColumn<bool>("filesAtOpen");
        QTest::newRow("opened with files") << true;
        QTest::newRow("first file added") << false;
    }
    void theFirstFilesShowNoOtherWindow() {
        QFETCH(bool, filesAtOpen);
        if (filesAtOpen)
            setFileCount(2);
        // Watches from before the window is built, since a part could show itself as a window
        // while it is being put together.
        const WindowShows shows;
        ShelfWindowView* view = open();
        // An empty shelf makes its list with its first file.
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("shelfFileList")) != nullptr, filesAtOpen);
        // Adding the file to an open, empty shelf builds the list and the favourites under a
        // visible window, the second way to the same result.
        if (!filesAtOpen)
            setFileCount(1);
        QCoreApplication::processEvents();
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("favoritesRow")));
        QCOMPARE(shows.shown(), QStringList());
        const QWidget* list = view->findChild<QWidget*>(QStringLiteral("shelfFileList"));
        QVERIFY(list && list->isVisible());
        // It fills the area below the favourites.
        QTRY_VERIFY(list->height() > 0);
        QCOMPARE(list->width(), area()->width());
        // Comparing the bottom edges rather than heights leaves room for the favourites above.
        QCOMPARE(list->geometry().bottom(), area()->rect().bottom());
    }

    // --- Texts ---

    void rowTexts() {
        const QString report = makeFile(QStringLiteral("report.txt"), QByteArray(12'345, 'x'));
        const QString folder = m_dir.filePath(QStringLiteral("Folder"));
        QVERIFY(QDir().mkpath(folder));
        setFiles({report, folder, m_dir.filePath(QStringLiteral("missing.pdf"))});
        open();
        ShelfFileListModel* model = area()->fileModel();
        QCOMPARE(model->data(model->index(0), Qt::DisplayRole).toString(), QStringLiteral("report.txt"));
        QCOMPARE(model->data(model->index(1), Qt::DisplayRole).toString(), QStringLiteral("Folder"));
        // The size comes from a look at the disk that finishes later. 12,345 bytes are shown as 12
        // KB.
        QTRY_COMPARE(model->sizeTextAt(0), QStringLiteral("12 KB"));
        // The folder's size text is empty, but so is the text of a row not yet looked at. Only
        // after this wait does the empty text mean anything.
        QTRY_VERIFY(model->probeAt(1).has_value());
        QCOMPARE(model->sizeTextAt(1), QString());
        QCOMPARE(model->mimeNameAt(1), QStringLiteral("inode/directory"));
        // The missing file is waited for. The two checks after it can be immediate because the
        // probes of rows 0 and 1 have already come back.
        QTRY_VERIFY(model->isMissing(2));
        QVERIFY(!model->isMissing(0));
        QVERIFY(!model->isMissing(1));
    }

    // What a row shows of its file follows the disk when the window is shown again, when the pointer
    // comes to a row of a missing file, when a rename moves the file, and when the file is renamed
    // outside the program (found again through its bookmark).
    void rowsFollowTheirFilesOnDisk() {
        const QString report = makeFile(QStringLiteral("report.txt"), QByteArray(12'345, 'x'));
        const QString notes = makeFile(QStringLiteral("notes.txt"), "x");
        const QString moved = makeFile(QStringLiteral("x.txt"), QByteArray(3'000, 'x'));
        setFiles({report, notes, moved});
        {
            // Only the third file gets a bookmark. The others can be found by their URL alone,
            // which matters for the deletion and the rename below.
            Shelf s = shelf();
            s.files[2].bookmarkData = Bookmark::create(moved);
            QVERIFY(s.files[2].bookmarkData);
            QVERIFY(m_manager->updateShelf(s));
        }
        ShelfWindowView* view = open();
        ShelfFileListModel* model = area()->fileModel();
        QTRY_COMPARE(model->sizeTextAt(0), QStringLiteral("12 KB"));
        QTRY_VERIFY(model->probeAt(1).has_value());
        QVERIFY(!model->isMissing(1));
        QTRY_COMPARE(model->sizeTextAt(2), QStringLiteral("3 KB"));

        // Renamed outside the program while the shelf is open: the row finds it when the window is
        // shown again, and when the pointer comes to it.
        const QString movedAway = m_dir.filePath(QStringLiteral("y.txt"));
        QVERIFY(QFile::rename(moved, movedAway));
        // Hiding and showing makes the rows look at the disk again; a change of the file alone is
        // not noticed by them here.
        view->hide();
        view->show();
        QCoreApplication::processEvents();
        QTRY_COMPARE(model->pathAt(2), movedAway);
        QTRY_VERIFY(model->probeAt(2).has_value());
        QVERIFY(!model->isMissing(2));
        QCOMPARE(model->sizeTextAt(2), QStringLiteral("3 KB"));
        // The row follows the file to y.txt, but its name still comes from the URL stored in the
        // shelf, which nobody has changed.
        QCOMPARE(model->data(model->index(2), Qt::DisplayRole).toString(), QStringLiteral("x.txt"));
        const QString movedAgain = m_dir.filePath(QStringLiteral("z.txt"));
        QVERIFY(QFile::rename(movedAway, movedAgain));
        // Drops what is known, then asks for the row again. The bookmark is resolved within that
        // call, so the new path is there at once, while the result of the look itself is waited
        // for.
        model->forgetProbes();
        model->probeAt(2);
        QCOMPARE(model->pathAt(2), movedAgain);
        QTRY_VERIFY(model->probeAt(2).has_value() && !model->isMissing(2));

        // Changed and deleted while the shelf is open: seen once the window comes back.
        QCOMPARE(makeFile(QStringLiteral("report.txt"), QByteArray(2'000'000, 'x')), report);
        QVERIFY(QFile::remove(notes));
        view->hide();
        view->show();
        QCoreApplication::processEvents();
        QTRY_COMPARE(model->sizeTextAt(0), QStringLiteral("2 MB"));
        QTRY_VERIFY(model->isMissing(1));

        // Back on disk: the pointer on its row looks again.
        QCOMPARE(makeFile(QStringLiteral("notes.txt"), "x"), notes);
        // What the view does when the pointer comes to the row of a missing file, called directly
        // here.
        model->retryAt(1);
        QTRY_VERIFY(!model->isMissing(1));

        // Renamed by the program: the row looks at the file under its new name.
        const QString renamed = m_dir.filePath(QStringLiteral("renamed.txt"));
        QVERIFY(QFile::rename(report, renamed));
        // The file is renamed on disk and in the shelf. This entry has no bookmark, so the new URL
        // is the only way to the file; a row that kept its old path would report it missing.
        Shelf s = shelf();
        s.files[0].url = QUrl::fromLocalFile(renamed);
        QVERIFY(m_manager->updateShelf(s));
        QCoreApplication::processEvents();
        QCOMPARE(model->pathAt(0), renamed);
        QTRY_COMPARE(model->sizeTextAt(0), QStringLiteral("2 MB"));
        QVERIFY(!model->isMissing(0));
    }

    void namesAreShownFromTheStoredUrl() {
        const QString real = makeFile(QStringLiteral("real name.txt"), "x");
        Shelf s = shelf();
        ShelfFile file{QUuid::createUuid(),
                       QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("stored name.txt"))), std::nullopt,
                       std::nullopt};
        // The stored URL names a file that does not exist, so a name taken from the disk could not
        // give this result.
        s.files = {file};
        QVERIFY(m_manager->updateShelf(s));
        QCOMPARE(ShelfFileListModel::displayName(file), QStringLiteral("stored name.txt"));
        // The part after the last slash is empty for a folder's URL, so the slash at the end must
        // be left out of account: "/a/dir/" gives "dir".
        QCOMPARE(ShelfFileListModel::displayName(
                     ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/a/dir/")), {}, {}}),
                 QStringLiteral("dir"));
        Q_UNUSED(real);
    }

    void truncation() {
        setFileCount(1);
        open();
        const QString longName =
            QStringLiteral("Quarterly report of the northern region, final version 7.pdf");
        // Far too long for 120, so something must go. The ellipsis belongs in the middle, where it
        // leaves the beginning and the extension readable.
        const QString elided = rowDelegate()->elidedName(longName, 120);
        // Cut in the middle: both ends stay.
        QVERIFY(elided.startsWith(QLatin1String("Quar")));
        QVERIFY(elided.endsWith(QLatin1String(".pdf")));
        QVERIFY(elided.contains(QChar(0x2026)));
        QCOMPARE(rowDelegate()->elidedName(QStringLiteral("a.txt"), 120), QStringLiteral("a.txt"));
        // The column narrows while the buttons show.
        const QRect rect = rowRect(0);
        // The second argument says whether the row's buttons show. They take their room from the
        // right end of the name.
        QVERIFY(rowDelegate()->nameColumnRect(rect, true).right() <
                rowDelegate()->nameColumnRect(rect, false).right());

        // The open view changes to the other delegate within this call, so from here on
        // cellDelegate() is the valid one.
        AppSettings::shared().setShelfLayout(ShelfLayout::grid);
        QCOMPARE(cellDelegate()->nameLines(QStringLiteral("a.txt")), QStringList{QStringLiteral("a.txt")});
        const QStringList lines = cellDelegate()->nameLines(longName);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).contains(QChar(0x2026)));
        QVERIFY(lines.at(1).endsWith(QLatin1String(".pdf")));
        const QFontMetrics metrics(ShelfFileItemLook::forTheme(AppTheme::system).font(10));
        for (const QString& line : lines)
            QVERIFY(metrics.horizontalAdvance(line) <= GridFileCellDelegate::contentWidth);
        // A name without spaces breaks anywhere.
        QCOMPARE(cellDelegate()->nameLines(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.png")).size(),
                 2);
    }

    // Grid names break between words and keep their extension whole, in every theme; a second line too
    // long loses the end of its words, not its extension.
    void gridNamesBreakBetweenWords_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<QString>("name");
        // Themes may use different fonts, so each name is tried in each of them; where a line
        // breaks depends on its measured width.
        for (const AppTheme theme : allCases<AppTheme>()) {
            for (const char* name :
                 {"photo 001.jpg", "holiday photo 2026 001.jpeg", "quarterly_report_final_v2.xlsx",
                  "a-very-long-hyphenated-file-name-here.txt",
                  "Quarterly report of the northern region, final version 7.pdf"})
                QTest::addRow("%s %s", qPrintable(rawValue(theme)), name) << theme << QString::fromUtf8(name);
        }
    }
    void gridNamesBreakBetweenWords() {
        QFETCH(AppTheme, theme);
        QFETCH(QString, name);
        AppSettings::shared().setTheme(theme);
        AppSettings::shared().setShelfLayout(ShelfLayout::grid);
        setFileCount(1);
        open();
        const QStringList lines = cellDelegate()->nameLines(name);
        QVERIFY(!lines.isEmpty() && lines.size() <= 2);
        const QFontMetrics metrics(ShelfFileItemLook::forTheme(theme).font(10));
        // Both lines have to fit, the second with its ellipsis and extension included.
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= GridFileCellDelegate::contentWidth, qPrintable(line));
        const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')));
        QVERIFY2(lines.constLast().endsWith(extension), qPrintable(lines.join(QLatin1Char('/'))));
        // A name that fits on one line must come back unchanged, and it has no break to check.
        if (lines.size() == 1) {
            QCOMPARE(lines.first(), name);
            return;
        }
        // The first line ends where a word ends.
        QVERIFY(name.startsWith(lines.first()));
        // Reading this character is within bounds, since a second line means the first is not the
        // whole name. Broken after "photo", "photo 001.jpg" has a space here; broken after
        // "quarterly_", the other kind of name has its underscore at the end of the first line
        // instead.
        const QChar next = name.at(lines.first().size());
        const QChar last = lines.first().back();
        QVERIFY2(next == QLatin1Char(' ') || next == QLatin1Char('.') || last == QLatin1Char('_') ||
                     last == QLatin1Char('-'),
                 qPrintable(lines.join(QLatin1Char('/'))));
        // Without an ellipsis nothing may be lost. A space at the break is drawn on neither line,
        // so it is put back before the comparison; an underscore or hyphen stays at the end of the
        // first line.
        if (!lines.at(1).contains(QChar(0x2026)))
            QCOMPARE(lines.first() + (next == QLatin1Char(' ') ? QStringLiteral(" ") : QString()) +
                         lines.at(1),
                     name);
    }

    // An underscore, drawn below the baseline, shows in a tile's name: the name "x_y" looks other than
    // "x y", in every theme.
    void gridNamesShowUnderscores_data() {
        QTest::addColumn<AppTheme>("theme");
        for (const AppTheme theme : allCases<AppTheme>())
            QTest::addRow("%s", qPrintable(rawValue(theme))) << theme;
    }
    void gridNamesShowUnderscores() {
        QFETCH(AppTheme, theme);
        AppSettings::shared().setTheme(theme);
        AppSettings::shared().setShelfLayout(ShelfLayout::grid);
        // Opens a window for one name, takes the picture and removes the window again, so both
        // names are drawn under the same conditions.
        const auto picture = [&](const QString& name) {
            setFiles({m_dir.filePath(name)});
            open();
            const QRect cell = rowRect(0);
            const QRect icon = cellDelegate()->iconRect(cell);
            // Only the strip below the icon is compared, so a difference must come from the name.
            // Rectangles end on their last pixel: with the icon ending at 50 and the tile at 90,
            // the strip starts at 51 and is 40 high.
            const QRect names(cell.left(), icon.bottom() + 1, cell.width(),
                              cellDelegate()->tileRect(cell).bottom() - icon.bottom());
            const QImage image = viewport()->grab(names).toImage();
            // The tester must be gone before its model is deleted with the window, as in
            // cleanup().
            m_fileModelTester.reset();
            delete m_view;
            flushDeletes();
            return image;
        };
        const QImage underscore = picture(QStringLiteral("x_y.txt"));
        const QImage space = picture(QStringLiteral("x y.txt"));
        QVERIFY(PictureChecks::differingPixels(underscore, space) > 0);
    }

    void sizesFollowTheShelfSize_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("compact") << ShelfSize::compact << 18 << 26;
        QTest::newRow("large") << ShelfSize::large << 26 << 38;
    }
    void sizesFollowTheShelfSize() {
        QFETCH(ShelfSize, size);
        AppSettings::shared().setShelfSize(size);
        setFileCount(2);
        open();
        QTEST(rowDelegate()->iconRect(rowRect(0)).width(), "icon");
        QTEST(rowRect(0).height(), "rowHeight");
        // The bottom of a rectangle is its last pixel, hence the extra 1. In the compact size row
        // 0 covers 6 to 31 and row 1 starts at 34: 34 - 31 - 1 = 2.
        QCOMPARE(rowRect(1).top() - rowRect(0).bottom() - 1, 2);
        // Mapped to the list, because the margin may lie outside the viewport or inside it; the
        // distance from the list's own corner counts.
        QCOMPARE(viewport()->mapTo(list(), rowRect(0).topLeft()), QPoint(6, 6));
    }

    // --- Clicks and selection ---

    void clicksSelect() {
        setFileCount(6);
        ShelfWindowView* view = open();
        Q_UNUSED(view);
        ShelfSelection* selection = area()->selection();
        // On the icon and on the name.
        click(viewport(), rowDelegate()->iconRect(rowRect(1)).center());
        click(viewport(), rowDelegate()->nameColumnRect(rowRect(4), false).topLeft() + QPoint(3, 10));
        QCOMPARE(selection->selectedIDs(), idsOf({1, 4}));
        // Beyond the end of the name nothing is clicked.
        click(viewport(), QPoint(rowRect(2).right() - 30, rowRect(2).center().y()));
        QCOMPARE(selection->selectedIDs(), idsOf({1, 4}));
        // Shift from the last clicked file upwards, Ctrl like a plain click.
        click(viewport(), rowDelegate()->iconRect(rowRect(2)).center(), Qt::ShiftModifier);
        QCOMPARE(selection->selectedIDs(), idsOf({1, 2, 3, 4}));
        click(viewport(), rowDelegate()->iconRect(rowRect(3)).center(), Qt::ControlModifier);
        QCOMPARE(selection->selectedIDs(), idsOf({1, 2, 4}));
        // Row 3 was just deselected, yet it counts as last tapped: taking a file out of the
        // selection moves the start of the next range too.
        QCOMPARE(selection->lastTappedID(), files().at(3).id);
        // The files to drag come in the order of the shelf, not in that of the clicks, which was
        // 1, 4, 2 and 3.
        QCOMPARE(*area()->multiDragFiles(), (QList<ShelfFile>{files()[1], files()[2], files()[4]}));
        QCOMPARE(area()->isFileSelected(files()[2].id), true);
    }

    void tilesToggleAnywhere() {
        AppSettings::shared().setShelfLayout(ShelfLayout::grid);
        setFileCount(4);
        open();
        const QRect cell = rowRect(1);
        const QRect tile = cellDelegate()->tileRect(cell);
        // A corner away from icon and name. On a tile the whole area takes clicks, unlike a row,
        // where the space after the name does not.
        click(viewport(), QPoint(tile.left() + 2, tile.bottom() - 2));
        QCOMPARE(area()->selection()->selectedIDs(), idsOf({1}));
        click(viewport(), cellDelegate()->iconRect(cell).center());
        QVERIFY(area()->selection()->selectedIDs().isEmpty());
        // A double click is two clicks on a tile.
        sendMouse(viewport(), QEvent::MouseButtonPress, tile.center(), Qt::LeftButton);
        sendMouse(viewport(), QEvent::MouseButtonRelease, tile.center(), Qt::NoButton);
        sendMouse(viewport(), QEvent::MouseButtonDblClick, tile.center(), Qt::LeftButton);
        sendMouse(viewport(), QEvent::MouseButtonRelease, tile.center(), Qt::NoButton);
        QVERIFY(area()->selection()->selectedIDs().isEmpty());
    }

    void dragThreshold_data() {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("still") << QPoint(0, 0) << true;
        QTest::newRow("4 points is still a click") << QPoint(0, 4) << true;
        // The distance is about 3.6, so this is a click. Adding the two offsets would give 5 and
        // wrongly start a drag; the row tells the two ways of measuring apart.
        QTest::newRow("diagonal under 4") << QPoint(2, 3) << true;
        // The offsets give about 4.24, just beyond the limit.
        QTest::newRow("beyond 4 starts a drag") << QPoint(3, 3) << false;
    }
    void dragThreshold() {
        QFETCH(QPoint, move);
        setFileCount(3);
        open();
        const QPoint press = rowDelegate()->iconRect(rowRect(1)).center();
        sendMouse(viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton);
        // The button is held during the move and let go at the new point. Whether the file is
        // selected afterwards tells a click from a drag.
        sendMouse(viewport(), QEvent::MouseMove, press + move, Qt::LeftButton);
        sendMouse(viewport(), QEvent::MouseButtonRelease, press + move, Qt::NoButton);
        QTEST(area()->selection()->isFileSelected(files()[1].id), "clicked");
    }

    void dragCarriesTheSelectionFromASelectedFileOnly() {
        setFileCount(4);
        open();
        // A file outside the selection drags itself alone, whatever else is selected; the last of
        // these checks repeats that beside a selection of two.
        QCOMPARE(list()->dragFilesForRow(2), QList<ShelfFile>{files()[2]});
        area()->handleFileTapForShelf(files()[2].id, false);
        // One selected file drags itself only.
        QCOMPARE(list()->dragFilesForRow(2), QList<ShelfFile>{files()[2]});
        area()->handleFileTapForShelf(files()[0].id, false);
        // File 2 was tapped before file 0, but the drag carries them in shelf order.
        QCOMPARE(list()->dragFilesForRow(2), (QList<ShelfFile>{files()[0], files()[2]}));
        QCOMPARE(list()->dragFilesForRow(1), QList<ShelfFile>{files()[1]});
        // The selected rows show an open hand while hovered; others leave the cursor alone.
        sendMouse(viewport(), QEvent::MouseMove, rowRect(2).center(), Qt::NoButton);
        QCOMPARE(viewport()->cursor().shape(), Qt::OpenHandCursor);
        sendMouse(viewport(), QEvent::MouseMove, rowRect(1).center(), Qt::NoButton);
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    // --- Removals ---

    void removeButtonRemovesAndSaves() {
        // Lies in the shelf's storage folder and so belongs to the shelf; the button deletes such
        // a file along with its entry.
        const QString owned = Shelf::storageFolderPath(m_id) + QStringLiteral("/pasted.txt");
        QVERIFY(QDir().mkpath(Shelf::storageFolderPath(m_id)));
        QFile ownedFile(owned);
        QVERIFY(ownedFile.open(QIODevice::WriteOnly));
        ownedFile.close();
        const QString referenced = makeFile(QStringLiteral("kept.txt"), "x");
        setFiles({referenced, owned, m_dir.filePath(QStringLiteral("other.txt"))});
        open();
        const QList<ShelfFile> before = files();
        // Selects the file that is about to be removed, so that a selection and a last tapped id
        // exist which the removal has to clear.
        area()->handleFileTapForShelf(before[1].id, false);
        // The buttons show while the pointer is over the row.
        sendMouse(viewport(), QEvent::MouseMove, rowRect(1).center(), Qt::NoButton);
        click(viewport(), rowDelegate()->removeRect(rowRect(1)).center());
        QCOMPARE(files(), (QList<ShelfFile>{before[0], before[2]}));
        QVERIFY(!QFile::exists(owned));
        QVERIFY(area()->selection()->selectedIDs().isEmpty());
        QVERIFY(!area()->selection()->lastTappedID());
        // The scheduler has not moved, so the button must have saved at once.
        QVERIFY(storedShelves().contains(stored(before[0].id)));
        QVERIFY(!storedShelves().contains(stored(before[1].id)));
        // A file the shelf only references stays on disk.
        sendMouse(viewport(), QEvent::MouseMove, rowRect(0).center(), Qt::NoButton);
        click(viewport(), rowDelegate()->removeRect(rowRect(0)).center());
        QCOMPARE(files(), QList<ShelfFile>{before[2]});
        QVERIFY(QFile::exists(referenced));
    }

    void removalsAfterAMoveOut() {
        setFileCount(6);
        open();
        const QList<ShelfFile> before = files();
        // Row 4 is tapped last, which makes it both selected and the last tapped file.
        for (int row : {1, 2, 4})
            area()->handleFileTapForShelf(before[row].id, false);
        // One file that was moved elsewhere by a drag. It takes its own id out of the selection,
        // and the last tapped id with it, while 1 and 2 stay selected.
        area()->removeDraggedFile(before[4]);
        QCOMPARE(files().size(), 5);
        QCOMPARE(area()->selection()->selectedIDs(), (QSet<QUuid>{before[1].id, before[2].id}));
        QVERIFY(!area()->selection()->lastTappedID());
        QVERIFY(!storedShelves().contains(stored(before[4].id)));
        area()->handleFileTapForShelf(before[5].id, false);
        // The same for several files at once. Of six, one went before and three go now, so the
        // model ends with two rows, 0 and 3.
        area()->removeFilesFromShelf({before[1], before[2], before[5]});
        QCOMPARE(files(), (QList<ShelfFile>{before[0], before[3]}));
        QVERIFY(area()->selection()->selectedIDs().isEmpty());
        QVERIFY(!area()->selection()->lastTappedID());
        QVERIFY(storedShelves().contains(stored(before[3].id)));
        QVERIFY(!storedShelves().contains(stored(before[5].id)));
        QCOMPARE(area()->fileModel()->rowCount(), 2);
    }

    // A file that is not a picture shows the icon theme's icon of its type, else the theme's generic icon
    // of its kind, as file managers do; a type nobody knows gets the generic file.
    void typeIconsComeFromTheIconTheme_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("text/plain") << "notes.txt"
                                    << "text-x-generic";
        QTest::newRow("audio/mpeg") << "song.mp3"
                                    << "audio-x-generic";
        QTest::newRow("video/mp4") << "clip.mp4"
                                   << "video-x-generic";
        QTest::newRow("application/pdf") << "paper.pdf"
                                         << "x-office-document";
        QTest::newRow("unknown") << "blob.qqzx"
                                 << "application-x-generic";
    }
    void typeIconsComeFromTheIconTheme() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        // Images are equal only if their formats agree, so both sides are brought to one format
        // before they are compared.
        const auto drawn = [](const QPixmap& pixmap) {
            return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The type comes from the name alone; no such file is needed on disk.
        const QImage shown = drawn(FileIconCache::pixmap(FileIconCache::mimeNameByExtension(name), 32, 1));
        QVERIFY(!shown.isNull());
        // Asked first, so an icon theme without this icon is reported by name and not as two
        // pictures that differ.
        QVERIFY2(QIcon::hasThemeIcon(icon), qPrintable(icon + QStringLiteral(" is not in the icon theme")));
        QCOMPARE(shown, drawn(QIcon::fromTheme(icon).pixmap(QSize(32, 32), 1)));
    }

    // A shelf of such files as rows and as tiles, in every theme; kept where BRIMVALE_SCREENSHOTS names.
    void typeIconsInEachTheme_data() { ThemeScreenshots::addRows(); }
    void typeIconsInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        QStringList paths;
        for (const char* name : {"notes.txt", "song.mp3", "clip.mp4", "paper.pdf", "blob.qqzx"})
            paths << makeFile(QLatin1String(name), "x");
        setFiles(paths);
        for (const ShelfLayout layout : {ShelfLayout::list, ShelfLayout::grid}) {
            // Set before the window opens, so each picture shows the layout from the start and not
            // on its way from the other one.
            AppSettings::shared().setShelfLayout(layout);
            open();
            m_scheduler->get().advance(2000);
            const QImage image = m_view->grab().toImage();
            QVERIFY(ThemeScreenshots::keep(image,
                                           layout == ShelfLayout::list ? QStringLiteral("fileicons-rows")
                                                                       : QStringLiteral("fileicons-tiles"),
                                           theme, darkDesktop));
            // Each layout has its own window. It is removed here because open() would only
            // overwrite the pointer to it.
            m_fileModelTester.reset();
            delete m_view;
            flushDeletes();
        }
        QApplication::setPalette(DesktopPalette::light());
    }

    void heicRowsShowTheirPicture_data() { bothLayouts(); }
    void heicRowsShowTheirPicture() {
        QFETCH(ShelfLayout, layout);
        // The test needs to write its own HEIC file. Where that is impossible it fails instead of
        // being skipped, so the gap in the setup is noticed.
        if (!HeifLibrary::canEncodeHevc())
            QFAIL("libheif cannot encode HEVC here (scripts/setup installs it)");
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(QColor(230, 30, 30));
        const QString heic = m_dir.filePath(QStringLiteral("harbour.heic"));
        QVERIFY(ImageFiles::writeHeif(photo, heic, 80));
        AppSettings::shared().setShelfLayout(layout);
        setFiles({heic});
        open();
        // The picture is null until it has been decoded, so it is asked for repeatedly.
        QTRY_VERIFY(!area()->fileModel()->thumbnailAt(0, 56, layout == ShelfLayout::list).isNull());
        const QImage shown = area()->fileModel()->thumbnailAt(0, 56, layout == ShelfLayout::list).toImage();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // The format is lossy, so the middle is only required to be clearly red, near the 230, 30,
        // 30 that went in.
        QVERIFY2(middle.red() > 180 && middle.green() < 90, qPrintable(middle.name()));
    }

    // --- Motion ---

    void itemsMoveInAndOutThenRest_data() { bothLayouts(); }
    void itemsMoveInAndOutThenRest() {
        QFETCH(ShelfLayout, layout);
        using Channel = ShelfItemAnimations::Channel;
        AppSettings::shared().setShelfLayout(layout);
        setFileCount(2);
        open();
        ShelfItemAnimations* motion = list()->itemAnimations();
        // Opening shows the files in place, and an idle shelf has no timer running.
        QVERIFY(!motion->isAnimating());
        QVERIFY(!motion->isTicking());
        const int settle = ShelfItemAnimations::filesSpring().durationMs();

        Shelf grown = shelf();
        grown.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/nowhere/new.txt")), {}, {}});
        // The view hears of the change during this call, so the motion can be checked right after
        // it.
        QVERIFY(m_manager->updateShelf(grown));
        const QList<ShelfFile> three = files();
        QVERIFY(motion->isMoving(three[2].id, Channel::presence));
        QVERIFY(!motion->isMoving(three[0].id, Channel::presence));
        QVERIFY(motion->isTicking());
        // The third argument differs from the result expected here and in the removal below, so
        // neither value can be just that argument handed back.
        QCOMPARE(motion->value(three[2].id, Channel::presence, 1), 0.0);
        motion->advance(settle / 4);
        const double partly = motion->value(three[2].id, Channel::presence, 1);
        // The spring may pass its goal on the way, hence an upper bound above 1.
        QVERIFY2(partly > 0 && partly < 1.2, qPrintable(QString::number(partly)));
        // Paints the list in the middle of the motion, which exercises the drawing of a half-shown
        // item.
        QVERIFY(!viewport()->grab().isNull());
        // A quarter of the time has gone already, so this passes the end, and the timer must stop
        // along with the motion.
        motion->advance(settle);
        QVERIFY(!motion->isAnimating());
        QVERIFY(!motion->isTicking());

        // A removed file leaves from where it was shown, then is gone for good.
        Shelf shrunk = shelf();
        shrunk.files.removeAt(1);
        QVERIFY(m_manager->updateShelf(shrunk));
        // The file has left the shelf, but the view keeps it under its id so that it can be drawn
        // while it fades.
        QVERIFY(list()->isLeaving(three[1].id));
        QVERIFY(motion->isMoving(three[1].id, Channel::presence));
        QCOMPARE(motion->value(three[1].id, Channel::presence, 0), 1.0);
        // Half the time first, to paint the leaving item; the full time after that takes it past
        // the end, where the view has to forget it.
        motion->advance(settle / 2);
        QVERIFY(!viewport()->grab().isNull());
        motion->advance(settle);
        QVERIFY(!list()->isLeaving(three[1].id));
        QVERIFY(!motion->isAnimating());
        QVERIFY(!motion->isTicking());
    }

    // Files that arrive out of sight, as a long stored list does in batches, come in place: only those
    // the window shows or may grow to show move in, and an idle long shelf keeps no motion going.
    void onlyRowsInSightMoveIn_data() { bothLayouts(); }
    void onlyRowsInSightMoveIn() {
        QFETCH(ShelfLayout, layout);
        using Channel = ShelfItemAnimations::Channel;
        AppSettings::shared().setShelfLayout(layout);
        // Enough rows that the end of the list is far below what the window can show in either
        // layout.
        setFileCount(600);
        open();
        ShelfItemAnimations* motion = list()->itemAnimations();
        Shelf grown = shelf();
        for (int i = 0; i < 2; ++i)
            grown.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(QStringLiteral("/nowhere/new%1.txt").arg(i)),
                                         {},
                                         {}});
        QVERIFY(m_manager->updateShelf(grown));
        QCOMPARE(area()->fileModel()->rowCount(), 602);
        // Both new files are appended out of sight. The model has them at once, but nothing moves
        // for them, so no timer is started either.
        QVERIFY(!motion->isMoving(grown.files[600].id, Channel::presence));
        QVERIFY(!motion->isMoving(grown.files[601].id, Channel::presence));
        QVERIFY(!motion->isAnimating());

        // Scrolled to the end, where they show, new files move in.
        list()->scrollToBottom();
        Shelf more = shelf();
        more.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/nowhere/last.txt")), {}, {}});
        QVERIFY(m_manager->updateShelf(more));
        QVERIFY(motion->isMoving(more.files.last().id, Channel::presence));
        QVERIFY(!motion->isMoving(more.files.first().id, Channel::presence));
    }

    // A change of the list reaches the view as the rows it touched: appended rows are inserted, removed
    // ones taken out in runs, and what was learnt about the rest stays; anything else starts afresh.
    void listChangesReachTheRowsTheyTouch_data() {
        QTest::addColumn<QList<int>>("kept");     // rows of the six files that stay, in their new order
        QTest::addColumn<int>("added");           // new files at the end
        QTest::addColumn<int>("renamed");         // a row whose file gets another URL, or -1
        QTest::addColumn<QList<int>>("inserted"); // first and last row of each insertion
        QTest::addColumn<QList<int>>("removed");  // first and last row of each removal, as signalled
        QTest::addColumn<bool>("reset");
        const QList<int> all{0, 1, 2, 3, 4, 5};
        // The six files take rows 0 to 5, so three new ones arrive as one insertion of rows 6 to
        // 8.
        QTest::newRow("appended") << all << 3 << -1 << QList<int>{6, 8} << QList<int>{} << false;
        QTest::newRow("one removed") << QList<int>{0, 1, 3, 4, 5} << 0 << -1 << QList<int>{}
                                     << QList<int>{2, 2} << false;
        // Leaving are 1, 2 and 4. The run 4 to 4 is signalled first, then 1 to 2: going from the
        // end, the numbers of the runs still to come stay right.
        QTest::newRow("runs removed, last first")
            << QList<int>{0, 3, 5} << 0 << -1 << QList<int>{} << QList<int>{4, 4, 1, 2} << false;
        QTest::newRow("first and last removed")
            << QList<int>{1, 2, 3, 4} << 0 << -1 << QList<int>{} << QList<int>{5, 5, 0, 0} << false;
        QTest::newRow("all removed") << QList<int>{} << 0 << -1 << QList<int>{} << QList<int>{0, 5} << false;
        QTest::newRow("unchanged") << all << 0 << -1 << QList<int>{} << QList<int>{} << false;
        // From here on the change is more than an append or a removal, alone or mixed with one,
        // and the model answers with a single reset and no row signals.
        QTest::newRow("renamed") << all << 0 << 3 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("renamed while one is appended")
            << all << 1 << 3 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("renamed while one is removed")
            << QList<int>{0, 1, 3, 4, 5} << 0 << 4 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("reordered") << QList<int>{1, 0, 2, 3, 4, 5} << 0 << -1 << QList<int>{} << QList<int>{}
                                   << true;
        QTest::newRow("removed while one is appended")
            << QList<int>{0, 1, 2, 4, 5} << 1 << -1 << QList<int>{} << QList<int>{} << true;
    }
    void listChangesReachTheRowsTheyTouch() {
        QFETCH(QList<int>, kept);
        QFETCH(int, added);
        QFETCH(int, renamed);
        QFETCH(QList<int>, inserted);
        QFETCH(QList<int>, removed);
        QFETCH(bool, reset);
        QStringList paths;
        // Each file has its own size, from 1 KB to 6 KB, so a size text later shows which file a
        // row knows about.
        for (int i = 0; i < 6; ++i)
            paths << makeFile(QStringLiteral("file%1.txt").arg(i), QByteArray(1'000 * (i + 1), 'x'));
        setFiles(paths);
        open();
        ShelfFileListModel* model = area()->fileModel();
        // All rows have to be known before the change. Otherwise the check at the end could not
        // tell kept knowledge from a fresh look.
        for (int row = 0; row < 6; ++row)
            QTRY_VERIFY(model->probeAt(row).has_value());
        const QList<ShelfFile> before = files();
        // A row that drags keeps being found under its new number.
        model->setDragging(before[5].id, true);

        // First and last row of each signal one after the other in a flat list, the same form as
        // the data columns.
        QList<int> insertions;
        QList<int> removals;
        int resets = 0;
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { insertions << first << last; });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex&, int first, int last) { removals << first << last; });
        connect(model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        Shelf changed = shelf();
        changed.files.clear();
        // Takes the kept files in the order given, which also produces the reordered case.
        for (int row : std::as_const(kept))
            changed.files.append(before[row]);
        for (int i = 0; i < added; ++i)
            changed.files.append(
                ShelfFile{QUuid::createUuid(),
                          QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("new%1.txt").arg(i))),
                          {},
                          {}});
        if (renamed >= 0) {
            // The data names the original row. When row 2 has gone, file 4 stands at position 3,
            // so the position is looked up.
            const qsizetype at = kept.indexOf(renamed);
            QVERIFY(at >= 0);
            changed.files[at].url = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("renamed.txt")));
        }
        QVERIFY(m_manager->updateShelf(changed));
        QCOMPARE(insertions, inserted);
        QCOMPARE(removals, removed);
        QCOMPARE(resets, reset ? 1 : 0);

        // Holds for both ways of updating: after row signals or a reset, the model's list, its
        // lookup by id and its texts must agree with the shelf.
        QCOMPARE(model->files(), changed.files);
        for (int row = 0; row < changed.files.size(); ++row) {
            QCOMPARE(model->rowOf(changed.files[row].id), row);
            QCOMPARE(model->data(model->index(row), Qt::DisplayRole).toString(),
                     ShelfFileListModel::displayName(changed.files[row]));
        }
        for (int row = 0; row < 6; ++row) {
            // Ids of files that left must not lead to a row any more.
            if (!kept.contains(row))
                QCOMPARE(model->rowOf(before[row].id), -1);
        }
        if (!reset) {
            // The rows that stayed know their files without looking again.
            for (int row = 0; row < kept.size(); ++row) {
                // Compared without waiting, so the knowledge must have been carried along. With
                // file 2 removed, row 2 is file 3 and shows 4 KB.
                QVERIFY(model->probeAt(row).has_value());
                QCOMPARE(model->sizeTextAt(row), QStringLiteral("%1 KB").arg(kept[row] + 1));
            }
        }
        // A look at a file that stayed updates its row where it is now.
        if (const qsizetype at = changed.files.indexOf(before[5]); at >= 0) {
            QSignalSpy rowChanges(model, &QAbstractItemModel::dataChanged);
            model->setDragging(before[5].id, false);
            QCOMPARE(rowChanges.size(), 1);
            QCOMPARE(rowChanges.first().at(0).toModelIndex().row(), int(at));
        }
    }

    void hoverAndDragFadesEnd() {
        using Channel = ShelfItemAnimations::Channel;
        setFileCount(2);
        open();
        ShelfItemAnimations* motion = list()->itemAnimations();
        const QList<ShelfFile> two = files();
        sendMouse(viewport(), QEvent::MouseMove, rowRect(0).center(), Qt::NoButton);
        QVERIFY(motion->isMoving(two[0].id, Channel::hover));
        // Part of the way into the fade, so the value lies strictly between its ends and can serve
        // as the start of the way back.
        motion->advance(50);
        const double half = motion->value(two[0].id, Channel::hover, 1);
        QVERIFY2(half > 0 && half < 1, qPrintable(QString::number(half)));
        // Moving on to the next row fades the first out from where it got to.
        sendMouse(viewport(), QEvent::MouseMove, rowRect(1).center(), Qt::NoButton);
        // Had the fade out begun from full strength, the row would jump at the moment the pointer
        // leaves it.
        QCOMPARE(motion->value(two[0].id, Channel::hover, 0), half);
        QVERIFY(motion->isMoving(two[1].id, Channel::hover));
        motion->advance(100);
        QVERIFY(!motion->isAnimating());

        list()->setDragging(two[1].id, true);
        QVERIFY(area()->fileModel()->isDragging(two[1].id));
        // One step before the end the fade still runs, and one more finishes it: it lasts exactly
        // 150.
        motion->advance(149);
        QVERIFY(motion->isMoving(two[1].id, Channel::dragging));
        motion->advance(1);
        QVERIFY(!motion->isAnimating());
        list()->setDragging(two[1].id, false);
        motion->advance(200);
        QVERIFY(!motion->isAnimating());
        QVERIFY(!motion->isTicking());
    }

    void favoritePresetExists() {
        ArchivePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Zip it");
        m_presets->setArchivePresets({preset});
        ShelfFavoriteAction favorite;
        favorite.tool = ShelfFavoriteToolKind::archive;
        favorite.presetID = preset.id;
        // A favourite holds if the list of its own tool has a preset with its id. The cases below
        // change one part at a time: the id, the tool, and the list itself.
        QVERIFY(ShelfFileArea::favoritePresetExists(favorite));
        favorite.presetID = QUuid::createUuid();
        QVERIFY(!ShelfFileArea::favoritePresetExists(favorite));
        // Another tool's empty list holds nothing.
        favorite.tool = ShelfFavoriteToolKind::flatten;
        favorite.presetID = preset.id;
        QVERIFY(!ShelfFileArea::favoritePresetExists(favorite));
        m_presets->setArchivePresets({});
        favorite.tool = ShelfFavoriteToolKind::archive;
        QVERIFY(!ShelfFileArea::favoritePresetExists(favorite));
    }

    // --- Ctrl+A, Space and the preview panel ---

    void selectAllFiles() {
        ShelfWindowView* view = open();
        // On an empty shelf this must do nothing, and in particular not set a last tapped file.
        view->selectAllFiles();
        QVERIFY(area()->selection()->selectedIDs().isEmpty());
        QVERIFY(!area()->selection()->lastTappedID());
        setFileCount(3);
        view->selectAllFiles();
        QCOMPARE(area()->selection()->selectedIDs(), idsOf({0, 1, 2}));
        // The last file counts as tapped, so a Shift click afterwards has a starting point and the
        // preview opens there.
        QCOMPARE(area()->selection()->lastTappedID(), files()[2].id);
    }

    void quickLookSelection() {
        const QString a = makeFile(QStringLiteral("a.txt"), "alpha");
        const QString b = makeFile(QStringLiteral("b.txt"), "beta");
        const QString c = makeFile(QStringLiteral("c.txt"), "gamma");
        const QString d = makeFile(QStringLiteral("d.txt"), "delta");
        setFiles({a, b, c, d});
        ShelfWindowView* view = open();
        // Nothing selected: nothing opens.
        view->quickLookSelection();
        QVERIFY(!QuickLook::panel() || !QuickLook::panel()->isVisible());
        for (int row : {0, 2, 3})
            area()->handleFileTapForShelf(files()[row].id, false);
        // A tap with the range flag, from file 3 back to file 2. Both are already selected, so the
        // selection stays 0, 2 and 3, but file 2 is now the last tapped. A plain tap would have
        // deselected it.
        area()->handleFileTapForShelf(files()[2].id, true);
        view->quickLookSelection();
        PreviewPanel* panel = QuickLook::panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->items(),
                 (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(c), QUrl::fromLocalFile(d)}));
        // The panel gets the selected files in shelf order and starts at the last tapped one:
        // c.txt is at position 1 of a, c, d.
        QCOMPARE(panel->currentIndex(), 1);
        QCOMPARE(QuickLook::activeQuickLookDataSource(), panel->items());
        // The same command closes the panel while it is visible.
        view->quickLookSelection();
        QVERIFY(!panel->isVisible());
    }

    // The window's key monitor reaches the file area, for the shelf under the pointer only.
    void keysOverTheShelfReachTheFileArea() {
        const QString a = makeFile(QStringLiteral("a.txt"), "alpha");
        const QString b = makeFile(QStringLiteral("b.txt"), "beta");
        setFiles({a, b});
        ShelfWindowView* view = open();
        const auto press = [view](int key, Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(view, Qt::Key(key), modifiers);
            QCoreApplication::processEvents();
        };
        // The pointer is over some other shelf, so the key must not act here even though it is
        // sent to this window.
        ShelfKeyMonitor::handleShelfHover(QUuid::createUuid(), true);
        press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(area()->selection()->selectedIDs().isEmpty());

        ShelfKeyMonitor::handleShelfHover(m_id, true);
        press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(area()->selection()->selectedIDs(), idsOf({0, 1}));
        press(Qt::Key_Space, Qt::NoModifier);
        PreviewPanel* panel = QuickLook::panel();
        QVERIFY(panel && panel->isVisible());
        // Ctrl+A made the second file the last tapped, so the preview starts with it.
        QCOMPARE(panel->currentIndex(), 1);
        panel->hide();
        // The monitor's hover state is not tied to this window and would last into the next test
        // function.
        ShelfKeyMonitor::handleShelfHover(m_id, false);
    }

    void toggleRules() {
        const QList<QUrl> three{QUrl::fromLocalFile(QStringLiteral("/x/1")),
                                QUrl::fromLocalFile(QStringLiteral("/x/2")),
                                QUrl::fromLocalFile(QStringLiteral("/x/3"))};
        QuickLook::toggleQuickLook({}, 0);
        QVERIFY(!QuickLook::panel() || !QuickLook::panel()->isVisible());
        // An index beyond the end is brought back to the last item, here 2; a negative one below
        // becomes 0.
        QuickLook::toggleQuickLook(three, 5);
        PreviewPanel* panel = QuickLook::panel();
        QCOMPARE(panel->currentIndex(), 2);
        // An empty list leaves a visible panel open.
        QuickLook::toggleQuickLook({}, 0);
        QVERIFY(panel->isVisible());
        // Any other request while it shows closes it, whatever it shows.
        QuickLook::quickLookFile(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/y")), {}, {}});
        QVERIFY(!panel->isVisible());
        QCOMPARE(QuickLook::activeQuickLookDataSource(), three);
        QuickLook::toggleQuickLook(three, -1);
        QCOMPARE(panel->currentIndex(), 0);
        // Arrows go through the list and stop at its ends; Space closes.
        QTest::keyClick(panel, Qt::Key_Left);
        QCOMPARE(panel->currentIndex(), 0);
        QTest::keyClick(panel, Qt::Key_Right);
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Right);
        QCOMPARE(panel->currentIndex(), 2);
        QTest::keyClick(panel, Qt::Key_Up);
        QCOMPARE(panel->currentIndex(), 1);
        QTest::keyClick(panel, Qt::Key_Space);
        QVERIFY(!panel->isVisible());
    }

    void previewKinds() {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        const QString image = m_dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(image));
        const QString text = makeFile(QStringLiteral("notes.txt"), "first line\nsecond line\n");
        // Given with its length because the first byte is zero. The zero bytes also keep the
        // content from being taken for text.
        const QString other = makeFile(QStringLiteral("data.bin"), QByteArray("\x00\x01\x02\x03", 4));
        const QList<QUrl> urls{QUrl::fromLocalFile(image), QUrl::fromLocalFile(text),
                               QUrl::fromLocalFile(other)};
        QuickLook::toggleQuickLook(urls, 0);
        PreviewPanel* panel = QuickLook::panel();
        // The content is loaded after the panel is told what to show, so each kind is waited for
        // before its widgets are read.
        QTRY_COMPARE(panel->shownKind(), PreviewContent::Kind::image);
        const auto* shown = panel->findChild<QLabel*>(QStringLiteral("previewImage"));
        // The middle of a picture of 300 by 200 shown at its own size. PNG keeps colours exactly,
        // so no tolerance is needed.
        QCOMPARE(shown->pixmap().toImage().pixelColor(150, 100), QColor(10, 200, 30));
        panel->setCurrentIndex(1);
        QTRY_COMPARE(panel->shownKind(), PreviewContent::Kind::text);
        const auto* textView = panel->findChild<QPlainTextEdit*>(QStringLiteral("previewText"));
        QCOMPARE(textView->toPlainText(), QStringLiteral("first line\nsecond line\n"));
        // Asks for the font really in use; the requested one may not be installed.
        QVERIFY(QFontInfo(textView->font()).fixedPitch());
        panel->setCurrentIndex(2);
        QTRY_COMPARE(panel->shownKind(), PreviewContent::Kind::summary);
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("summaryName"))->text(),
                 QStringLiteral("data.bin"));
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("summarySize"))->text(), QStringLiteral("4 bytes"));
        QVERIFY(!panel->findChild<QLabel*>(QStringLiteral("summaryKind"))->text().isEmpty());
        QVERIFY(!panel->findChild<QLabel*>(QStringLiteral("summaryDate"))->text().isEmpty());
    }

    // The first picture of a new panel is measured against the panel as it will be shown.
    void aNewPanelShowsAPictureAtItsSize() {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 30));
        const QString image = m_dir.filePath(QStringLiteral("first.png"));
        QVERIFY(picture.save(image));
        // A panel of its own rather than the shared one, which an earlier function may already
        // have laid out.
        PreviewPanel panel;
        // The items are set before the panel is shown, when its widgets do not have their final
        // sizes yet. A picture fitted to those would come out smaller than 320 by 240.
        panel.setItems({QUrl::fromLocalFile(image)}, 0);
        panel.show();
        QTRY_COMPARE(panel.shownKind(), PreviewContent::Kind::image);
        const auto* shown = panel.findChild<QLabel*>(QStringLiteral("previewImage"));
        // Measured without the screen's pixel ratio, so the check also holds on a scaled display.
        QCOMPARE(shown->pixmap().deviceIndependentSize().toSize(), QSize(320, 240));
    }

    // A name is shown as written: one that reads as markup is drawn as markup by no label of the panel.
    // ("<b>x</b>.pdf" cannot name a file here: "/" ends a name.)
    void previewShowsNamesAsPlainText() {
        // The shared panel could still be open from before, and then the request below would close
        // it.
        if (QuickLook::panel())
            QuickLook::panel()->hide();
        const QString odd = makeFile(QStringLiteral("<b>x<i>.bin"), QByteArray("\x00\x01", 2));
        QuickLook::toggleQuickLook({QUrl::fromLocalFile(odd)}, 0);
        PreviewPanel* panel = QuickLook::panel();
        QTRY_COMPARE(panel->shownKind(), PreviewContent::Kind::summary);
        QStringList naming;
        for (const QLabel* label : panel->findChildren<QLabel*>()) {
            if (!label->text().contains(QLatin1String("<b>x<i>")))
                continue;
            naming << label->objectName();
            // With automatic detection a label would take this text for markup, so the format must
            // be set to plain text explicitly.
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
        naming.sort();
        // Without this the loop would also pass if no label showed the name. It also catches a new
        // label that names the file.
        QCOMPARE(naming, (QStringList{"previewTitle", "summaryName"}));
        panel->hide();
    }

    void textPreviewShowsOnlyTheFirstPart() {
        // Three times the limit, in letters of one byte each, so bytes and characters count the
        // same and the text must end exactly at the limit.
        const QString big =
            makeFile(QStringLiteral("big.log"), QByteArray(PreviewContent::textLimit * 3, 'a'));
        const PreviewContent content = PreviewContent::load(big, QSize(400, 300));
        QCOMPARE(content.kind, PreviewContent::Kind::text);
        QCOMPARE(content.text.size(), PreviewContent::textLimit);
    }
};

QTEST_MAIN(TestShelfFileArea)
#include "tst_shelffilearea.moc"
