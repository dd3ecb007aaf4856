// A shelf window shown offscreen over a real shelf manager: its style and identifier, its first
// placement, its sizes in every display state, how it records its shelf open and closed, when it
// closes itself, how it is moved, and its frame painted in each theme.
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "shelf/FileDetailLoader.h"
#include "shelf_ui/FavoritesBar.h"
#include "shelf_ui/SectionTransition.h"
#include "shelf_ui/ShadowImage.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/ShelfWindowChrome.h"
#include "shelf_ui/ShelfWindowView.h"
#include "shelf_ui/TuckHandleProgressMini.h"
#include "shelf_ui/TuckHandleStrip.h"
#include "windows/ShelfGeometry.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"
#include "windows_ui/WindowDragHandle.h"

#include "DesktopPalette.h"
#include "FakeUserPrompts.h"
#include "IdleProbe.h"
#include "ManualAnimationDriver.h"
#include "PictureChecks.h"
#include "ScopedPresetStore.h"
#include "WidgetLabels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

#include <deque>
#include <functional>
#include <memory>

// Shows a ShelfWindowView over a ShelfManager made anew for each test and checks what the window
// does when the shelf, the settings or the pointer change. Tests change the shelf through the
// manager, as the program would, and find the window's parts by object name. Time stands still
// unless a test advances the manual clock, so springs and delays can be checked at exact moments.
// What the window deletes later goes only when the deferred deletes are flushed. The clock and the
// manager must exist before the window and outlive it, which init and cleanup see to.
Q_DECLARE_METATYPE(ShelfSize)
Q_DECLARE_METATYPE(ShelfLayout)
Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(TuckEdge)
Q_DECLARE_METATYPE(std::optional<TuckEdge>)
Q_DECLARE_METATYPE(std::optional<QPointF>)

namespace {
// The empty shelf's content: the header bar (8 + ring 31 + 8), its divider, the drop zone (8 + 80 + 8).
constexpr int emptyShelfHeight = 47 + 1 + 96;
// The customizer panel (8 + colour row 38 + two swatch rows 62 + divider 1 + icon title 31 + two icon rows
// 72 + 8) and its divider.
constexpr int customizerSectionHeight = 219;

// deleteLater() only queues an event, and processEvents() called from a test does not deliver it.
// Sending this event type by name does, for every receiver, so a QPointer can be checked for null
// right afterwards.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pointer goes to `global` (Qt's coordinates) and `target` gets the event there.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    // The real cursor moves too, so code that asks QCursor for its position and code that reads
    // the event agree.
    QCursor::setPos(global);
    // Mapped afresh for every event, because a drag moves the window under the pointer and the
    // same global point then has another local position.
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // Qt reports a move with no button of its own; the buttons still held are in the separate
    // argument. For a release that argument has to be empty already.
    QMouseEvent event(type, local, local, QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses `target` at its centre, drags the pointer by `delta` (Qt's direction) and releases.
void drag(QWidget* target, QPoint delta) {
    // The start is fixed once in global coordinates. Taken again after the first move it would
    // have travelled with the window. The two moves go to half and then the whole of the distance,
    // so a handler that added each offset from the press would show: for 30 it would end at 15 +
    // 30 = 45.
    const QPoint start = target->mapToGlobal(target->rect().center());
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, start + delta / 2, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, start + delta, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
}
// Runs `steps` on later turns of the event loop, one per turn; each arms the next before it runs, so the
// next still comes while a step waits in a dialog of its own.
void runSteps(std::deque<std::function<void()>> steps) {
    // Ends the chain: the last step arms a call with an empty queue.
    if (steps.empty())
        return;
    QTimer::singleShot(0, qApp, [steps = std::move(steps)]() mutable {
        // The step is moved out into a local before the rest of the queue is moved on to the next
        // timer. It therefore stays alive while it runs, even if it sits in a nested event loop
        // and later steps run inside it.
        const std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        runSteps(std::move(steps));
        step();
    });
}
} // namespace

// Fixture of all the tests here. The window deletes itself once closed, so it is held by a
// QPointer that turns null at that moment; many tests take that null as their result.
class TestShelfWindowView final : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Set only by tests that make a favourite, null in the others. It lives until cleanup, since
    // the favourite refers to its preset by id and the preset is looked up in this store.
    std::unique_ptr<ScopedPresetStore> m_presets;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    // Installed once for the whole run, unlike the clock, which is new for each test. It moves
    // only when runFrames steps it.
    ManualAnimationDriver m_animations;
    std::unique_ptr<ShelfManager> m_manager;
    QPointer<ShelfWindowView> m_view;
    QUuid m_id;
    // The termination query reads this member each time it is asked, so a test can set it after
    // the window is open and just before closing it.
    bool m_terminating = false;

    // The window is on screen when this returns, so a state set afterwards is a change and may run
    // along a spring. Tests that need a state from the start build the window themselves and show
    // it last.
    ShelfWindowView* open(const QUuid& id) {
        m_view = new ShelfWindowView(id);
        m_view->show();
        return m_view;
    }

    // A copy, so changing it changes nothing in the manager. The shelf must still be there: after
    // a test has emptied the manager there is nothing to dereference.
    Shelf shelf() const { return *m_manager->shelf(m_id); }
    // Changes a copy and hands the whole shelf back, so that the manager reports it to the window.
    // A failing check in here leaves only this helper; the test function that called it goes on.
    void update(const std::function<void(Shelf&)>& change) {
        Shelf s = shelf();
        change(s);
        QVERIFY(m_manager->updateShelf(s));
    }
    // Replaces the list rather than trimming it: every file gets a new id, so going from two files
    // to one also exchanges the one that seems to stay. The paths are names only, and nothing is
    // written to disk.
    void setFileCount(int count) {
        update([count](Shelf& s) {
            s.files.clear();
            for (int i = 0; i < count; ++i)
                s.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/file%1.txt").arg(i)),
                                         std::nullopt, std::nullopt});
        });
    }
    bool isOpen() const { return m_manager->openShelfIDs().contains(m_id); }

    // Frames of the manual clock, each with the events it leaves; Qt's own animations (the ring's) move
    // along with them.
    void runFrames(int ms) {
        // Runs whole frames, so a time that is no multiple of the frame length is rounded up.
        // Within a frame the clock comes first, then the events its calls have posted, then Qt's
        // animations.
        for (int at = 0; at < ms; at += AnimatedValue::frameMs) {
            m_scheduler->get().advance(AnimatedValue::frameMs);
            QCoreApplication::processEvents();
            m_animations.step(AnimatedValue::frameMs);
        }
    }

    // A favourite of a zip preset "Weekly", in a preset store of the test's own.
    ShelfFavoriteAction weeklyZipFavorite() {
        // Puts the test's own preset store in place first, so the preset below is written there.
        // Favourite and preset belong together through the preset's id; the name is copied along.
        m_presets = std::make_unique<ScopedPresetStore>(m_folder.filePath(QStringLiteral("presets.json")));
        ArchivePreset zip;
        zip.id = QUuid::createUuid();
        zip.name = QStringLiteral("Weekly");
        m_presets->get().setArchivePresets({zip});
        ShelfFavoriteAction favorite;
        favorite.id = QUuid::createUuid();
        favorite.presetID = zip.id;
        favorite.presetName = zip.name;
        return favorite;
    }

    static constexpr const char* placements[] = {"floating", "customizer open", "tucked", "peeked"};

    // A window of three real files, a zip favourite and a recent colour, settled: "floating", "customizer
    // open", "tucked" (its strip) or "peeked" out of its strip. None when the files could not be made.
    ShelfWindowView* openSettledShelfOfFiles(const QString& placement) {
        QList<ShelfFile> files;
        // These files have to exist, because the detail loader looks at them from its worker
        // threads. One byte is enough. The names cover a text file, a picture type and a name
        // without an extension.
        for (const char* name : {"a.txt", "b.png", "c"}) {
            QFile file(m_folder.filePath(QString::fromLatin1(name)));
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                return nullptr;
            files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(file.fileName()), std::nullopt,
                                   std::nullopt});
        }
        const ShelfFavoriteAction favorite = weeklyZipFavorite();
        // A peeked shelf is a tucked one as well: it first settles as a strip and only then comes
        // out. The tuck is stored before the window is made, so the window starts out as the
        // strip.
        const bool tucked = placement == QLatin1String("tucked") || placement == QLatin1String("peeked");
        update([&](Shelf& s) {
            s.files = files;
            s.favorites = {favorite};
            if (tucked)
                s.tuckedEdge = TuckEdge::right;
        });
        AppSettings::shared().setSavedCustomColors({{0.1, 0.6, 0.3, 1}});
        // The pointer stays away, or goes on to the strip and stays on the shelf that peeks out for it.
        QPointF pointer(10, 10);
        // This function reads a local by reference, so that moving the pointer further down needs
        // no second call. It must be replaced before the local goes out of scope, which the second
        // setPointer does.
        ShelfTuckManager::shared().setPointer({[&pointer] { return pointer; }, [] { return false; }});
        ShelfWindowView* view = open(m_id);
        view->setShowCustomizer(placement == QLatin1String("customizer open"));
        runFrames(2000);
        if (placement == QLatin1String("peeked")) {
            // The pointer moves first and the enter event follows. The strip comes out on the
            // event, and the tuck manager then finds the pointer over the shelf and leaves it
            // open.
            pointer = DesktopScreens::frameOf(view).center();
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(view, &enter);
            runFrames(2000);
        }
        // From here on the position is held by value, since the tuck manager keeps this function
        // and goes on calling it after this helper has returned.
        ShelfTuckManager::shared().setPointer({[p = pointer] { return p; }, [] { return false; }});
        // The looks at the files and their thumbnails come from worker threads in real time, not on the
        // manual clock: settled once the window has nothing more to wait for.
        bool detailsSettled = false;
        // Finished looks can make the window ask for more once it has run some frames. A round
        // therefore waits for the loader, runs 200 ms of frames and counts as settled only if the
        // loader is still idle after them. The ten seconds are real time.
        for (int round = 0; round < 10 && !detailsSettled; ++round) {
            if (!QTest::qWaitFor([] { return FileDetailLoader::shared().isIdle(); }, 10'000))
                return nullptr;
            runFrames(200);
            detailsSettled = FileDetailLoader::shared().isIdle();
        }
        // Last check that the placement asked for was reached. The strip must show for "tucked"
        // and for nothing else, no height may still be moving, and the favourites must be visible
        // exactly when the window is not a strip. Otherwise the caller gets null and fails.
        const QWidget* favoriteButtons = view->findChild<QWidget*>(QStringLiteral("favoritesStrip"));
        if (view->isCollapsedToStrip() != (placement == QLatin1String("tucked")) || view->isResizing() ||
            !favoriteButtons || favoriteButtons->isVisible() == view->isCollapsedToStrip())
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void initTestCase() {
        m_animations.install();
        ShelfWindowView::setTerminationQuery([this] { return m_terminating; });
    }

    // Builds the state each test starts from. The clock is put in place first, so whatever the
    // manager and the windows schedule lands on it instead of on real timers. The warning pattern
    // is set here and not once for the run, because QtTest drops it after each test function.
    void init() {
        // A spring that overshoots must not carry a colour's opacity past 1.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("setAlphaF")));
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(200, 100, 0)),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        // The settings object is shared by the whole process and the tests change it, so each
        // value they touch is set back here. Layout and size matter for the exact pixel sizes
        // expected further down.
        AppSettings& settings = AppSettings::shared();
        settings.setTheme(AppTheme::system);
        settings.setShelfSize(ShelfSize::compact);
        settings.setShelfLayout(ShelfLayout::list);
        settings.setCloseWhenEmpty(false);
        settings.setSavedCustomColors({});
        m_terminating = false;
        // Both hints are static and wait for the next window. One left over from a failed test
        // would move the first window of this one.
        ShelfWindowPlacementHints::pendingShelfWindowPlacement.reset();
        ShelfWindowPlacementHints::centerNextShelfWindow = false;
    }

    // Takes things down in the reverse order of their making. A window being destroyed records its
    // shelf as closed in the manager, so the manager has to outlive it, and the clock outlives
    // both. Deleting a window that is already gone is harmless, as the QPointer is null then.
    void cleanup() {
        // Drops the pointer functions a test has set before anything they may read goes away.
        ShelfTuckManager::shared().setPointer({});
        delete m_view;
        flushDeletes();
        m_presets.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // --- Texts and colours ---

    // Large windows draw the four corners of one small shared shadow: they must look exactly as the
    // whole window's own shadow would under its fill, whatever the size.
    void shadowCornersMatchTheWindowsOwnShadow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<int>("collapsedEdge");
        QTest::newRow("shelf") << QSize(300, 180) << AppTheme::light << -1;
        QTest::newRow("tall, dark") << QSize(340, 460) << AppTheme::dark << -1;
        QTest::newRow("just large enough") << QSize(77, 80) << AppTheme::light << -1;
        QTest::newRow("too small to share") << QSize(60, 200) << AppTheme::light << -1;
        QTest::newRow("collapsed to the right edge")
            << QSize(300, 200) << AppTheme::light << int(TuckEdge::right);
    }
    void shadowCornersMatchTheWindowsOwnShadow() {
        QFETCH(QSize, size);
        QFETCH(AppTheme, theme);
        QFETCH(int, collapsedEdge);
        const ShelfWindowTheme look = ShelfWindowTheme::forTheme(theme, false);
        QVERIFY(look.windowCornerRadius > 0 && look.shadowColor.alpha() > 0);
        // The column holds a plain int, with -1 for a floating window; any other value is an edge
        // cast to its number.
        const std::optional<TuckEdge> edge =
            collapsedEdge < 0 ? std::nullopt : std::optional<TuckEdge>(TuckEdge(collapsedEdge));
        // The chrome stands alone here, without a shelf window around it, so no header or content
        // can cover the pixels that are compared.
        ShelfWindowChrome chrome;
        chrome.setLook(look, edge, false);
        chrome.resize(size);
        QImage shown(size, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        // Only the widget's own painting and its children are wanted. Without the window
        // background flag the clear ground stays clear where the chrome paints nothing, which
        // keeps the corners comparable.
        chrome.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

        const QPainterPath shape =
            ShelfWindowTheme::windowShape(QRectF(QPointF(), size), look.windowCornerRadius, edge);
        // The blurred shadow reaches past the shape, taken here as three times its radius plus the
        // downward offset. For the light theme that is 36 plus the offset, for the dark one 48
        // plus the offset. The shadow picture is larger than the window by this margin on every
        // side and is therefore drawn at minus the margin.
        const int pad = qCeil(3 * look.shadowRadius + ShelfWindowTheme::shadowOffsetY);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.drawImage(QPointF(-pad, -pad),
                        ShadowImage::ofShape(shape, size, pad, ShelfWindowTheme::shadowOffsetY,
                                             look.shadowRadius, look.shadowColor, 1));
            p.fillPath(shape, look.fill);
        }
        QCOMPARE(PictureChecks::differingPixels(shown, expected), 0);
        // The shadow shows in the free bottom corner.
        const QPoint corner =
            edge ? QPoint(0, size.height() - 1) : QPoint(size.width() - 1, size.height() - 1);
        // Two pictures without a shadow would be equal as well, so one pixel has to prove that
        // there is one. At the right edge the window's right corners are square and filled, hence
        // the look at the bottom left corner instead.
        QVERIFY(qAlpha(shown.pixel(corner)) > 0);
    }

    void aNameWithAnAmpersandIsNoMnemonic() {
        // In buttons and menus Qt takes a single ampersand as the mark of a shortcut letter, so
        // this name would read "RD" with the D underlined.
        update([](Shelf& s) { s.name = QStringLiteral("R&D"); });
        ShelfWindowView* view = open(m_id);
        QCOMPARE(WidgetLabels::mnemonicLabels(view, QStringLiteral("R&D")), QStringList());
    }

    void systemThemeFollowsTheDesktopColours() {
        QApplication::setPalette(DesktopPalette::light());
        ShelfWindowView* view = open(m_id);
        // A new application palette reaches the widgets through events, so the check is repeated
        // while the event loop runs instead of being made once.
        QTRY_COMPARE(view->palette().color(QPalette::WindowText), QColor(Qt::black));

        QApplication::setPalette(DesktopPalette::dark());
        QTRY_COMPARE(view->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The palette belongs to the application and not to the window, so it would carry over
        // into the tests that follow.
        QApplication::setPalette(DesktopPalette::light());
    }

    // --- Window style, identifier, placement ---

    void floatingBorderlessTranslucentAndIdentified() {
        ShelfWindowView* view = open(m_id);
        QVERIFY(view->isWindow());
        const Qt::WindowFlags flags = view->windowFlags();
        QVERIFY(flags.testFlag(Qt::Tool));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(view->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(view->testAttribute(Qt::WA_ShowWithoutActivating));
        // Qt writes a QUuid in lower case, so the upper-case form is part of the identifier and
        // not a matter of taste. The braces are left out.
        QCOMPARE(view->objectName(),
                 QStringLiteral("brimvale-shelf-") + m_id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(ShelfTuckManager::shared().windowForShelf(m_id), view);
        // Showing the window is enough to make its shelf the active one, although the window does
        // not take the focus.
        QCOMPARE(ShelfTuckManager::shared().activeShelfID(), std::optional<QUuid>(m_id));
    }

    void firstPlacement_data() {
        QTest::addColumn<std::optional<QPointF>>("point");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("expected");
        QTest::newRow("at the point") << std::optional<QPointF>(QPointF(300, 400)) << false << "point";
        QTest::newRow("the point wins over centring")
            << std::optional<QPointF>(QPointF(300, 400)) << true << "point";
        QTest::newRow("centred") << std::optional<QPointF>() << true << "centre";
        QTest::newRow("left where it was") << std::optional<QPointF>() << false << "unmoved";
    }
    void firstPlacement() {
        QFETCH(std::optional<QPointF>, point);
        QFETCH(bool, centre);
        QFETCH(QString, expected);
        // The hints are in place before the window is even constructed, so the test holds whether
        // they are read then or on showing.
        ShelfWindowPlacementHints::pendingShelfWindowPlacement = point;
        ShelfWindowPlacementHints::centerNextShelfWindow = centre;
        auto* view = new ShelfWindowView(m_id);
        m_view = view;
        // Gives the window a place of its own that neither hint would produce, so the last row can
        // tell "unmoved" from a default position.
        view->move(17, 23);
        const QRectF before = DesktopScreens::frameOf(view);
        view->show();

        const QSizeF size(ShelfGeometry::compactShelfWidth, emptyShelfHeight);
        const QRectF visible = DesktopScreens::visibleFrame(QGuiApplication::primaryScreen());
        // Frames from DesktopScreens have y growing upwards, so topLeft() is the window's lower
        // left corner on screen. The row without hints expects that corner to stay, while the size
        // becomes that of an empty compact shelf.
        QPointF origin = before.topLeft();
        if (expected == QLatin1String("point"))
            origin = ShelfGeometry::positionedOrigin(visible, *point, size);
        else if (expected == QLatin1String("centre"))
            origin = ShelfGeometry::centeredOrigin(visible, size);
        QCOMPARE(DesktopScreens::frameOf(view), QRectF(origin, size));
        // One-shot: both hints are consumed by the first window.
        QVERIFY(!ShelfWindowPlacementHints::pendingShelfWindowPlacement);
        QVERIFY(!ShelfWindowPlacementHints::centerNextShelfWindow);
    }

    // --- Sizes per display state ---

    void sizes_data() {
        // The expected heights add up from the parts: an empty shelf is 144 high, and the open
        // customizer makes it 363. A strip ignores the shelf's content and has one fixed size per
        // setting, 116 or 132 high.
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<std::optional<TuckEdge>>("edge");
        QTest::addColumn<bool>("peeked");
        QTest::addColumn<qreal>("leftSlide");
        QTest::addColumn<bool>("customizer");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("collapsed");
        const std::optional<TuckEdge> floating;
        const std::optional<TuckEdge> left(TuckEdge::left), right(TuckEdge::right);
        QTest::newRow("floating compact") << ShelfSize::compact << floating << false << 0.0 << false
                                          << QSize(220, emptyShelfHeight) << false;
        QTest::newRow("floating large")
            << ShelfSize::large << floating << false << 0.0 << false << QSize(260, emptyShelfHeight) << false;
        QTest::newRow("customizer open") << ShelfSize::compact << floating << false << 0.0 << true
                                         << QSize(220, emptyShelfHeight + customizerSectionHeight) << false;
        QTest::newRow("strip compact")
            << ShelfSize::compact << left << false << 0.0 << false << QSize(24, 116) << true;
        QTest::newRow("strip large") << ShelfSize::large << right << false << 0.0 << false << QSize(24, 132)
                                     << true;
        // The customizer's state is kept but neither shown nor counted while the window is a
        // strip.
        QTest::newRow("strip hides the customizer")
            << ShelfSize::compact << right << false << 0.0 << true << QSize(24, 116) << true;
        QTest::newRow("peeked") << ShelfSize::large << right << true << 0.0 << false
                                << QSize(260, emptyShelfHeight) << false;
        // A tucked shelf sliding at the left edge has its full size although it is not peeked. The
        // slide alone keeps it from collapsing.
        QTest::newRow("sliding") << ShelfSize::compact << left << false << -150.0 << false
                                 << QSize(220, emptyShelfHeight) << false;
    }
    void sizes() {
        QFETCH(ShelfSize, size);
        QFETCH(std::optional<TuckEdge>, edge);
        QFETCH(bool, peeked);
        QFETCH(qreal, leftSlide);
        QFETCH(bool, customizer);
        QFETCH(bool, collapsed);
        AppSettings::shared().setShelfSize(size);
        update([&](Shelf& s) { s.tuckedEdge = edge; });
        // The state is set before the window comes on screen, so it opens at its size without a spring.
        auto* view = new ShelfWindowView(m_id);
        m_view = view;
        view->setIsPeeked(peeked);
        view->setShowCustomizer(customizer);
        // A slide takes both calls: the offset moves the content, and the flag makes the window a
        // full shelf for the time of the slide.
        if (leftSlide != 0) {
            view->setLeftTuckSlideOffset(leftSlide);
            view->setIsAnimatingLeftTuckSlide(true);
        }
        view->show();
        QCoreApplication::processEvents();
        QTEST(view->size(), "expected");
        QCOMPARE(view->isCollapsedToStrip(), collapsed);
        QCOMPARE(view->contentWidth(), qreal(view->width()));
        const auto* header = view->findChild<QWidget*>(QStringLiteral("headerSection"));
        const auto* strip = view->findChild<QWidget*>(QStringLiteral("tuckHandleStrip"));
        const auto* zone = view->findChild<QWidget*>(QStringLiteral("emptyDropZoneFrame"));
        QVERIFY(header && zone);
        QCOMPARE(header->isVisible(), !collapsed);
        QCOMPARE(zone->isVisible(), !collapsed);
        // The strip may not have been made at all in a window that has not been collapsed, so a
        // missing strip counts the same as a hidden one. The header and the drop zone, in
        // contrast, have to exist in every state.
        QCOMPARE(strip && strip->isVisible(), collapsed);
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("customizerSection"))->isVisible(),
                 customizer && !collapsed);
        // The content moves by the slide inside a frame of full width.
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("windowChrome"))->x(), qRound(leftSlide));
        QCOMPARE(view->contentSlideOffset(), leftSlide);
    }

    // The strip in each theme, on both edges: square along the screen edge, round where the window's
    // outline is round, and its count badge sized in pixels like the rest of the window (at 8 points
    // it would stand 15 pixels across the strip). Kept where BRIMVALE_SCREENSHOTS names.
    void stripInEachTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<TuckEdge>("edge");
        // The rows come from the enum's own list of cases, so a theme added there is tested on
        // both edges without a change here.
        for (const auto& [theme, themeName] : RawEnumTraits<AppTheme>::cases) {
            for (const TuckEdge edge : {TuckEdge::left, TuckEdge::right})
                QTest::addRow("%s, %s", qPrintable(QString::fromUtf16(themeName)),
                              edge == TuckEdge::left ? "left" : "right")
                    << theme << edge;
        }
    }
    void stripInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(TuckEdge, edge);
        AppSettings::shared().setTheme(theme);
        setFileCount(3);
        update([edge](Shelf& s) { s.tuckedEdge = edge; });
        ShelfWindowView* view = open(m_id);
        QCoreApplication::processEvents();
        auto* strip = view->findChild<QWidget*>(QStringLiteral("tuckHandleStrip"));
        QVERIFY(strip && strip->isVisible());
        QCOMPARE(strip->width(), 24);
        // The strip alone on a clear ground, without the job badge.
        QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // With no render flags neither the window background nor child widgets are drawn. The
        // badge for running jobs is a child and stays out, which leaves what the strip paints
        // itself.
        strip->render(&image, {}, {}, QWidget::RenderFlags());
        if (const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS"); !folder.isEmpty())
            image.save(
                QStringLiteral("%1/strip-%2.png").arg(folder, QString::fromLatin1(QTest::currentDataTag())));

        const int w = image.width(), h = image.height();
        // One pixel near the middle stands for the fill, and the corners and marks below are
        // judged against it. In a compact strip, 24 by 116, it is the one at (12, 61).
        const QColor fill = image.pixelColor(w / 2, h / 2 + 3);
        QVERIFY2(fill.alpha() >= 200, "the strip is filled");
        // The side facing the screen's middle is round at both ends, as the window is (retro's window is
        // square all round); the screen-edge side is square.
        const int round = edge == TuckEdge::right ? 0 : w - 1;
        // The two columns are the outermost ones. Tucked at the right edge the round side is x = 0
        // and the square side 23; at the left edge it is the other way round.
        const int square = w - 1 - round;
        for (const int y : {0, h - 1}) {
            if (theme == AppTheme::retro)
                QCOMPARE(image.pixelColor(round, y).alpha(), fill.alpha());
            else
                QVERIFY2(image.pixelColor(round, y).alpha() < 64,
                         qPrintable(QStringLiteral("corner at y %1").arg(y)));
            QCOMPARE(image.pixelColor(square, y).alpha(), fill.alpha());
        }

        // The count badge: the first marks below the top end of the label row, after the job badge.
        const qreal length = TuckHandleStrip::labelRowLength(h);
        // The label row is centred on the strip, so it begins half its length above the middle.
        // The job badge's place and a gap of 2 are skipped from there, even though the badge is
        // not in the picture.
        const int from = int(h / 2.0 - length / 2) + TuckHandleProgressMini::badgeSize + 2;
        // Adds up the differences of the three channels. Up to 24 in total passes as fill, which
        // lets faint shading go and still catches the marks.
        const auto differs = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) +
                       qAbs(c.blue() - fill.blue()) >
                   24;
        };
        // Looks for the first run of rows with marks and stops after it, so that the labels
        // further down do not widen the result. With marks in rows 40 to 48, row 49 is still read
        // and found empty, and row 50 ends the loop. The columns are collected over the whole run.
        int firstRow = -1, lastRow = -1, left = w, right = -1;
        for (int y = from; y < h && (firstRow < 0 || y <= lastRow + 1); ++y) {
            for (int x = 0; x < w; ++x) {
                if (!differs(x, y))
                    continue;
                if (firstRow < 0)
                    firstRow = y;
                lastRow = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        QVERIFY2(firstRow >= 0, "no count badge");
        // The retro face's lines are taller than the system face's.
        const int across = right - left + 1;
        const int most = theme == AppTheme::retro ? 14 : 13;
        QVERIFY2(across >= 7 && across <= most, qPrintable(QStringLiteral("badge %1 px across").arg(across)));
        // Centred on the strip's middle line.
        QVERIFY(qAbs((left + right) / 2.0 - 11.5) <= 1.5);
    }

    void followsTheShelfSizeAndContentAtOnce() {
        ShelfWindowView* view = open(m_id);
        QCOMPARE(view->width(), 220);
        // The width is read right after the setting changes, with no events handled and no clock
        // advanced in between. Only the height has springs.
        AppSettings::shared().setShelfSize(ShelfSize::large);
        QCOMPARE(view->width(), 260);
        // The first file replaces the drop zone by the file area; the last brings it back.
        setFileCount(1);
        QCoreApplication::processEvents();
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("emptyDropZoneFrame"))->isVisible());
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("shelfFileArea"))->isVisible());
        QVERIFY(view->height() <= ShelfGeometry::maxFloatingHeight);
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::right; });
        // The large setting is still in force, so this strip is 132 high and not 116. Floating
        // again brings back the large width as well.
        QCOMPARE(view->size(), QSize(24, 132));
        update([](Shelf& s) { s.tuckedEdge.reset(); });
        QCOMPARE(view->width(), 260);
    }

    // A window of an empty shelf without favourites has no favourites bar at all; the first favourite
    // makes it (still hidden), the first file shows it exactly as in a window that had them from the start.
    void favoritesBarIsMadeWhenFirstNeeded_data() {
        QTest::addColumn<bool>("favoriteFirst");
        QTest::newRow("first file") << false;
        QTest::newRow("favourite, then the first file") << true;
    }
    void favoritesBarIsMadeWhenFirstNeeded() {
        QFETCH(bool, favoriteFirst);
        const ShelfFavoriteAction favorite = weeklyZipFavorite();
        const ShelfFile file{QUuid::createUuid(),
                             QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("a.txt"))), std::nullopt,
                             std::nullopt};
        ShelfWindowView* view = open(m_id);
        runFrames(2000);
        // Both the bar and its row must be missing, not merely hidden. This is what the test is
        // about: a bar made up front would also give the right picture in the end.
        QVERIFY(!view->findChild<FavoritesBar*>());
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("favoritesRow")));
        QCOMPARE(view->height(), emptyShelfHeight);

        if (favoriteFirst) {
            update([&](Shelf& s) { s.favorites = {favorite}; });
            runFrames(2000);
            QVERIFY(view->findChild<FavoritesBar*>());
            QVERIFY(!view->findChild<QWidget*>(QStringLiteral("favoritesRow"))->isVisible());
            QCOMPARE(view->height(), emptyShelfHeight);
        }
        // Files and favourites go in with a single update. In the first row the bar is thus made
        // and shown by one change, while in the second it exists already and only has to appear.
        update([&](Shelf& s) {
            s.files = {file};
            s.favorites = {favorite};
        });
        runFrames(2000);

        // The same shelf's content from the start, in a window of its own.
        Shelf other = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(200, 100, 0)),
                                    QStringLiteral("tray"));
        other.files = {file};
        other.favorites = {favorite};
        m_manager->appendShelf(other);
        // The reference belongs to a second shelf with the same file and favourite, because two
        // windows of one shelf would compete for its registration. It goes at the end of the test,
        // while manager and clock are still there.
        const std::unique_ptr<ShelfWindowView> reference(new ShelfWindowView(other.id));
        reference->show();
        runFrames(2000);

        // Takes each part's place relative to its window, so two windows at different positions
        // can be compared. A hidden or missing part gives an empty rectangle instead of being
        // skipped, which keeps the two lists aligned name by name.
        const auto parts = [](QWidget* window) {
            QList<QRect> rects;
            for (const char* name : {"favoritesRow", "favoritesBar", "favoritesStarButton", "favoritesStrip",
                                     "favoritesSelectAllButton", "shelfFileArea", "fileAreaSection"}) {
                const auto* part = window->findChild<QWidget*>(QString::fromLatin1(name));
                rects.append(part && part->isVisible()
                                 ? QRect(part->mapTo(window, QPoint(0, 0)), part->size())
                                 : QRect());
            }
            return rects;
        };
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("favoritesRow"))->isVisible());
        QCOMPARE(parts(view), parts(reference.get()));
        QCOMPARE(view->size(), reference->size());
        QCOMPARE(view->findChild<FavoritesBar*>()->buttons().size(), 1);
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("favoritesRow"))->grab().toImage(),
                 reference->findChild<QWidget*>(QStringLiteral("favoritesRow"))->grab().toImage());
    }

    // The window's height follows the peek, the customizer and the number of files along their springs,
    // frame by frame on the manual clock, with its top edge where it was; then nothing ticks.
    void heightFollowsItsSprings_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::newRow("peeks out of its strip") << "peek" << 0.32 << 0.78;
        QTest::newRow("back into its strip") << "unpeek" << 0.28 << 0.85;
        QTest::newRow("the customizer opens") << "open customizer" << 0.25 << 0.85;
        QTest::newRow("the customizer closes") << "close customizer" << 0.25 << 0.85;
        QTest::newRow("the first file arrives") << "first file" << 0.3 << 0.8;
        QTest::newRow("the last file leaves") << "last file leaves" << 0.3 << 0.8;
    }
    void heightFollowsItsSprings() {
        QFETCH(QString, change);
        QFETCH(double, response);
        QFETCH(double, damping);
        // Matches "unpeek" as well as "peek": both need a tucked shelf to start from.
        const bool tucked = change.contains(QLatin1String("peek"));
        if (tucked)
            update([](Shelf& s) { s.tuckedEdge = TuckEdge::right; });
        if (change == QLatin1String("last file leaves"))
            setFileCount(8);
        ShelfWindowView* view = open(m_id);
        if (change == QLatin1String("unpeek"))
            view->setIsPeeked(true);
        if (change == QLatin1String("close customizer"))
            view->setShowCustomizer(true);
        // Settled: for a tucked shelf the stored tuck has been restored by now.
        m_scheduler->get().advance(2000);
        QVERIFY(!view->isResizing());
        const int from = view->height();
        const int top = view->y();

        if (change == QLatin1String("peek"))
            view->setIsPeeked(true);
        else if (change == QLatin1String("unpeek"))
            view->setIsPeeked(false);
        else if (change.contains(QLatin1String("customizer")))
            view->toggleCustomizer();
        else
            setFileCount(change == QLatin1String("first file") ? 1 : 0);
        const int to = view->targetHeight();
        // A change of a few pixels would stay within the tolerance below whatever the curve did,
        // so the distance has to be worth measuring.
        QVERIFY2(qAbs(to - from) > 20, qPrintable(QStringLiteral("%1 -> %2").arg(from).arg(to)));
        // The change alone does not move the window yet; the first step comes with the clock.
        QCOMPARE(view->height(), from);

        const SpringCurve spring(response, damping);
        qint64 at = 0;
        for (const qint64 moment : {16, 48, 96, 160, 240}) {
            // The moments count from the change while the clock advances by differences, here 16,
            // 32, 48, 64 and 80 ms.
            m_scheduler->get().advance(moment - at);
            at = moment;
            // The spring's value is the share of the way covered. For the opening customizer, 144
            // to 363, a value of 0.5 gives 253.5, rounded to 254. One pixel either way is allowed.
            const int expected = qRound(from + (to - from) * spring.valueAt(moment / 1000.0));
            QVERIFY2(qAbs(view->height() - expected) <= 1,
                     qPrintable(QStringLiteral("at %1 ms: %2, expected %3")
                                    .arg(moment)
                                    .arg(view->height())
                                    .arg(expected)));
            QCOMPARE(view->y(), top);
        }
        // Still moving at 240 ms. Without this check a window that jumped to its end early could
        // pass the rest.
        QVERIFY(view->isResizing());
        m_scheduler->get().advance(spring.settleMs() - at);
        QCOMPARE(view->height(), to);
        QCOMPARE(view->y(), top);
        QVERIFY(!view->isResizing());
        // A floating shelf at rest leaves nothing on the clock (a tucked one keeps its pointer watch).
        if (!tucked)
            QCOMPARE(m_scheduler->get().pendingCount(), 0);
    }

    // A section that comes is drawn through its transition; one that goes is a picture of it above the
    // others. Both follow the spring of the change that caused them and leave nothing behind.
    void sectionsComeAndGoAlongTheirSprings_data() {
        // An empty name means that nothing enters or nothing leaves. The customizer only comes or
        // only goes, whereas files and drop zone replace each other in one change.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("entering");
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<AppTheme>("theme");
        QTest::newRow("the customizer opens") << "open customizer"
                                              << "customizerSection"
                                              << "" << 0.25 << 0.85 << AppTheme::light;
        QTest::newRow("the customizer closes") << "close customizer"
                                               << ""
                                               << "customizerSection" << 0.25 << 0.85 << AppTheme::dark;
        QTest::newRow("the first file arrives") << "first file"
                                                << "shelfFileArea"
                                                << "emptyDropZoneFrame" << 0.3 << 0.8 << AppTheme::onyx;
        QTest::newRow("the last file leaves") << "last file leaves"
                                              << "emptyDropZoneFrame"
                                              << "shelfFileArea" << 0.3 << 0.8 << AppTheme::retro;
    }
    void sectionsComeAndGoAlongTheirSprings() {
        QFETCH(QString, change);
        QFETCH(QString, entering);
        QFETCH(QString, leaving);
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(AppTheme, theme);
        AppSettings::shared().setTheme(theme);
        if (change == QLatin1String("last file leaves"))
            setFileCount(3);
        ShelfWindowView* view = open(m_id);
        if (change == QLatin1String("close customizer"))
            view->setShowCustomizer(true);
        m_scheduler->get().advance(2000);
        // Sections already there when the window came up stand still.
        for (const QWidget* widget : view->findChildren<QWidget*>()) {
            // The effect may stay on a widget between transitions, so it is its being enabled that
            // tells whether something is running.
            if (auto* effect = qobject_cast<SectionTransition*>(widget->graphicsEffect()))
                QVERIFY(!effect->isEnabled());
        }

        if (change.contains(QLatin1String("customizer")))
            view->toggleCustomizer();
        else
            setFileCount(change == QLatin1String("first file") ? 1 : 0);

        SectionTransition* comes = nullptr;
        if (!entering.isEmpty()) {
            auto* section = view->findChild<QWidget*>(entering);
            QVERIFY(section && section->isVisible());
            comes = qobject_cast<SectionTransition*>(section->graphicsEffect());
            QVERIFY(comes && comes->isEnabled());
        }
        QPointer<QWidget> picture;
        if (!leaving.isEmpty()) {
            QVERIFY(view->findChild<QWidget*>(leaving)->isHidden());
            // The real section is hidden at once, so the layout can close the gap. What is seen
            // leaving is a separate widget, named after the section with a prefix.
            picture = view->findChild<QWidget*>(QStringLiteral("leaving-") + leaving);
            QVERIFY(picture && picture->isVisible());
        }
        const SpringCurve spring(response, damping);
        qint64 at = 0;
        for (const qint64 moment : {16, 48, 96, 160}) {
            m_scheduler->get().advance(moment - at);
            at = moment;
            // Both directions are measured on one curve: what comes shows this share, what goes
            // shows the rest of it. At a value of 0.3 they are at 0.3 and 0.7.
            const double expected = spring.valueAt(moment / 1000.0);
            if (comes)
                QVERIFY2(qAbs(comes->shown() - expected) < 0.01,
                         qPrintable(QStringLiteral("at %1 ms: %2, expected %3")
                                        .arg(moment)
                                        .arg(comes->shown())
                                        .arg(expected)));
            if (!leaving.isEmpty()) {
                QVERIFY(picture && picture->isVisible());
                auto* goes = qobject_cast<SectionTransition*>(picture->graphicsEffect());
                QVERIFY(qAbs(goes->shown() - (1 - expected)) < 0.01);
            }
            if (moment == 48) {
                // A frame in the middle paints; BRIMVALE_SCREENSHOTS names a folder to keep it in.
                const QPixmap frame = view->grab();
                QVERIFY(!frame.isNull());
                if (const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS"); !folder.isEmpty())
                    QVERIFY(frame.save(QStringLiteral("%1/transition-%2.png")
                                           .arg(folder, QString(change).replace(u' ', u'-'))));
            }
        }
        m_scheduler->get().advance(spring.settleMs() - at);
        if (comes) {
            QCOMPARE(comes->shown(), 1.0);
            QVERIFY(!comes->isEnabled());
        }
        // The picture is removed with deleteLater(), so it can still exist when its spring has
        // ended. Only after the flush does the QPointer tell whether it was let go.
        flushDeletes();
        QVERIFY(!picture);
        QVERIFY(!view->isResizing());
        QCOMPARE(m_scheduler->get().pendingCount(), 0);
    }

    // Peeking out of the strip brings the header down with the peek spring.
    void peekingOutBringsTheHeaderDown() {
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::right; });
        ShelfWindowView* view = open(m_id);
        m_scheduler->get().advance(2000);
        view->setIsPeeked(true);
        auto* header = qobject_cast<SectionTransition*>(view->headerBar()->graphicsEffect());
        QVERIFY(header && header->isEnabled());
        // The curve is taken from the window class and not written out again, so a new peek spring
        // needs no change here. Its numbers are pinned in the table for the heights.
        const SpringCurve spring = ShelfWindowView::peekOutSpring();
        m_scheduler->get().advance(48);
        QVERIFY(qAbs(header->shown() - spring.valueAt(0.048)) < 0.01);
        m_scheduler->get().advance(spring.settleMs());
        QCOMPARE(header->shown(), 1.0);
        QVERIFY(!header->isEnabled());
    }

    // The window collapsing to its strip ends a section's leave at once.
    void collapsingEndsALeavingSection() {
        ShelfWindowView* view = open(m_id);
        view->setShowCustomizer(true);
        m_scheduler->get().advance(2000);
        view->setShowCustomizer(false);
        QPointer<QWidget> picture = view->findChild<QWidget*>(QStringLiteral("leaving-customizerSection"));
        QVERIFY(picture);
        // At 48 ms the leaving picture is in the middle of its way. The clock is not advanced
        // again after the tuck, so it is the collapse that removes it and not the end of its
        // spring.
        m_scheduler->get().advance(48);
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::left; });
        flushDeletes();
        QVERIFY(!picture);
    }

    // Tucking, floating and the start and end of a slide switch between strip and shelf at once.
    void stripAndShelfSwitchAtOnce() {
        ShelfWindowView* view = open(m_id);
        m_scheduler->get().advance(1000);
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::left; });
        QCOMPARE(view->size(), QSize(24, 116));
        // Of the 220 pixels of a compact shelf, a slide by -196 leaves 24 in view, the width of
        // the strip. The change from strip to shelf and back therefore shows no jump at the screen
        // edge.
        view->setLeftTuckSlideOffset(-196);
        view->setIsAnimatingLeftTuckSlide(true);
        QCOMPARE(view->size(), QSize(220, emptyShelfHeight));
        view->setIsAnimatingLeftTuckSlide(false);
        QCOMPARE(view->size(), QSize(24, 116));
        // None of the sizes above needed the clock. This makes sure that no spring is left running
        // behind them either.
        QVERIFY(!view->isResizing());
    }

    // --- At rest ---

    // A shelf of files that nothing changes, settled on the manual clock, neither paints nor lays out
    // again, nor asks the clock for anything but a strip's pointer watch.
    void idleWindowOfFilesStaysAtRest_data() {
        QTest::addColumn<ShelfLayout>("layout");
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<QString>("placement");
        for (const ShelfLayout layout : {ShelfLayout::list, ShelfLayout::grid}) {
            for (const auto& [theme, themeName] : RawEnumTraits<AppTheme>::cases) {
                for (const char* placement : placements)
                    QTest::addRow("%s, %s, %s", layout == ShelfLayout::list ? "list" : "grid",
                                  qPrintable(QString::fromUtf16(themeName)), placement)
                        << layout << theme << QString::fromLatin1(placement);
            }
        }
    }
    void idleWindowOfFilesStaysAtRest() {
        QFETCH(ShelfLayout, layout);
        QFETCH(AppTheme, theme);
        QFETCH(QString, placement);
        AppSettings::shared().setShelfLayout(layout);
        AppSettings::shared().setTheme(theme);
        ShelfWindowView* view = openSettledShelfOfFiles(placement);
        QVERIFY(view);

        // The calls are counted from here on, since settling has used the clock a good deal. The
        // probe, too, starts only with the settled window.
        const quint64 callsBefore = m_scheduler->get().callsMade();
        const IdleProbe probe(view);
        runFrames(1000);
        QVERIFY2(probe.paints() == 0 && probe.layoutRequests() == 0 && probe.timerEvents() == 0,
                 qPrintable(probe.summary()));
        // A strip waits for the pointer without a timer; only a shelf peeked out under the pointer has the
        // tuck manager look where the pointer is, once a frame, to see it leave.
        const bool pointerOnShelf = placement == QLatin1String("peeked");
        QCOMPARE(ShelfTuckManager::shared().isWatchingPointer(), pointerOnShelf);
        // One look per polling interval, plus one because the second measured can begin anywhere
        // within an interval. A poll every 16 ms would allow 1000 / 16 = 62 and one more, so 63.
        // For the other placements the limit is 0.
        const quint64 pointerWatch = pointerOnShelf ? quint64(1000 / ShelfTuckManager::pointerPollMs + 1) : 0;
        QVERIFY2(m_scheduler->get().callsMade() - callsBefore <= pointerWatch,
                 qPrintable(QStringLiteral("%1 calls").arg(m_scheduler->get().callsMade() - callsBefore)));
        // The watch keeps one call waiting at a time, as each look asks for the next. With no
        // watch nothing may be left.
        QCOMPARE(m_scheduler->get().pendingCount(), pointerWatch > 0 ? 1 : 0);
    }

    // Another shelf coming and changing leaves a settled window as it was: nothing painted, nothing laid
    // out. Its own shelf renamed, the new name is drawn.
    void changesOfOtherShelvesLeaveTheWindowAlone_data() {
        QTest::addColumn<QString>("placement");
        for (const char* placement : placements)
            QTest::newRow(placement) << QString::fromLatin1(placement);
    }
    void changesOfOtherShelvesLeaveTheWindowAlone() {
        QFETCH(QString, placement);
        ShelfWindowView* view = openSettledShelfOfFiles(placement);
        QVERIFY(view);
        {
            const IdleProbe probe(view);
            Shelf other = Shelf::create(QStringLiteral("Other"), ShelfColorData::fromColor(Qt::blue),
                                        QStringLiteral("star"));
            m_manager->appendShelf(other);
            other.name = QStringLiteral("Elsewhere");
            other.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("a.txt"))),
                                         std::nullopt, std::nullopt});
            // The other shelf is first added and then changed, name and files both, so the window
            // hears of two changes that are not its own.
            QVERIFY(m_manager->updateShelf(other));
            runFrames(500);
            QVERIFY2(probe.paints() == 0 && probe.layoutRequests() == 0, qPrintable(probe.summary()));
        }
        // A new probe, since the first one ended with its block. It also shows that the silence
        // before came from the other shelf's changes and not from a window that had stopped
        // drawing.
        const IdleProbe probe(view);
        update([](Shelf& s) { s.name = QStringLiteral("Renamed"); });
        runFrames(500);
        QVERIFY(probe.paints() > 0);
        if (!view->isCollapsedToStrip())
            QCOMPARE(view->findChild<QLabel*>(QStringLiteral("shelfName"))->text(),
                     QStringLiteral("Renamed"));
    }

    // --- Open and closed bookkeeping ---

    void recordsOpenOnScreenAndClosedOnClose() {
        QVERIFY(!isOpen());
        auto* view = new ShelfWindowView(m_id);
        m_view = view;
        // Constructing the window records nothing. The shelf counts as open, and the window is
        // registered, only from the first showing on.
        QVERIFY(!isOpen());
        QVERIFY(!ShelfTuckManager::shared().windowForShelf(m_id));
        view->show();
        QVERIFY(isOpen());
        // A mere hide is no closing.
        view->hide();
        QVERIFY(isOpen());
        QCOMPARE(ShelfTuckManager::shared().windowForShelf(m_id), view);
        view->show();
        QVERIFY(view->close());
        // Both records are gone as soon as close() returns, before the window is deleted. Code
        // that looks up the shelf's window in between does not get one on its way out.
        QVERIFY(!isOpen());
        QVERIFY(!ShelfTuckManager::shared().windowForShelf(m_id));
        flushDeletes();
        QVERIFY(!m_view);
    }

    void destroyedWindowRecordsClosed() {
        open(m_id);
        QVERIFY(isOpen());
        // Deleted without being closed first. The destructor has to do the same bookkeeping that
        // closing does.
        delete m_view;
        QVERIFY(!isOpen());
        QVERIFY(!ShelfTuckManager::shared().windowForShelf(m_id));
    }

    void quittingKeepsTheShelfRecordedOpen() {
        open(m_id);
        m_terminating = true;
        m_view->close();
        // While the program quits, windows close without this meaning that the user has closed the
        // shelf, so the open record stays. The registration goes in either case, because it points
        // at the window itself.
        QVERIFY(isOpen());
        QVERIFY(!ShelfTuckManager::shared().windowForShelf(m_id));
    }

    void newerWindowOfTheShelfKeepsItsRegistration() {
        ShelfWindowView* first = open(m_id);
        QPointer<ShelfWindowView> second = new ShelfWindowView(m_id);
        second->show();
        QCOMPARE(ShelfTuckManager::shared().windowForShelf(m_id), second.data());
        // The older window must give up the registration only if it is still its own. Clearing it
        // by the shelf's id alone would cut off the newer window.
        first->close();
        QCOMPARE(ShelfTuckManager::shared().windowForShelf(m_id), second.data());
        delete second;
    }

    // --- Closing itself ---

    void closesWhenItsShelfIsRemoved() {
        open(m_id);
        const Shelf other = Shelf::create(QStringLiteral("Other"), ShelfColorData::fromColor(Qt::blue),
                                          QStringLiteral("star"));
        m_manager->appendShelf(other);
        QVERIFY(m_view->isVisible());
        m_manager->setShelves({other});
        // Either state will do at this point: the window may be hidden and waiting for its
        // deferred deletion, or gone already.
        QVERIFY(!m_view || !m_view->isVisible());
        QVERIFY(!isOpen());
        flushDeletes();
        QVERIFY(!m_view);
    }

    void windowOfAMissingShelfGoesAtOnce() {
        const QUuid missing = QUuid::createUuid();
        open(missing);
        QVERIFY(m_view);
        // Until it goes, the window is clear: no header, no frame, not one painted pixel.
        QVERIFY(!m_view->findChild<QWidget*>(QStringLiteral("windowChrome"))->isVisible());
        const QImage image = m_view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
        // Advancing by nothing runs what is due at once. The window therefore goes in a call of
        // its own and not inside show(), and the caller of show() still has a valid pointer.
        m_scheduler->get().advance(0);
        flushDeletes();
        QVERIFY(!m_view);
        QVERIFY(!m_manager->openShelfIDs().contains(missing));
        QVERIFY(!ShelfTuckManager::shared().windowForShelf(missing));
    }

    void closeWhenEmpty_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("closes");
        QTest::newRow("on, idle") << true << "" << true;
        QTest::newRow("off") << false << "" << false;
        QTest::newRow("on, job running") << true << "job before" << false;
        QTest::newRow("on, job done") << true << "done before" << false;
        QTest::newRow("on, a file arrives in the delay") << true << "file in delay" << false;
        QTest::newRow("on, a job starts in the delay") << true << "job in delay" << false;
    }
    void closeWhenEmpty() {
        QFETCH(bool, setting);
        QFETCH(QString, during);
        QFETCH(bool, closes);
        AppSettings::shared().setCloseWhenEmpty(setting);
        setFileCount(2);
        open(m_id);
        // Belongs to the window and goes with it, so it is used below only in the rows where the
        // window stays.
        ShelfProgressState* progress = m_view->shelfProgress();
        if (during == QLatin1String("job before"))
            progress->start(QStringLiteral("Zip"));
        if (during == QLatin1String("done before"))
            progress->setPhase(ShelfProgressState::Phase::done());

        // Goes down to one file and then to none, so that the change which starts the delay is the
        // removal of the last file.
        setFileCount(1);
        setFileCount(0);
        // The clock stops one millisecond short of the delay, with the window still open. The file
        // or job then arrives at the last possible moment, and the final millisecond decides.
        m_scheduler->get().advance(ShelfWindowView::closeWhenEmptyDelayMs - 1);
        QVERIFY(m_view && m_view->isVisible());
        if (during == QLatin1String("file in delay"))
            setFileCount(1);
        if (during == QLatin1String("job in delay"))
            progress->start(QStringLiteral("Zip"));
        m_scheduler->get().advance(1);
        flushDeletes();
        QCOMPARE(!m_view, closes);
        QCOMPARE(isOpen(), !closes);
        // A job that ends later does not close the window by itself.
        if (!closes) {
            // Clearing the job must not make up for the closing that was passed over. The shelf is
            // still empty in most of these rows, but the moment of its emptying is past.
            progress->reset();
            m_scheduler->get().advance(1000);
            QVERIFY(m_view && m_view->isVisible());
        }
    }

    // The window goes away (emptied and closed by close-when-empty, or its shelf removed as a flatten move
    // or a delayed Trash does) while one of its dialogs or menus is open, or while a favourite's folder
    // panel waits: nothing is deleted twice or used once gone, and a shelf that is gone stays gone.
    void dialogsOutliveTheirWindow_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("ending");
        for (const char* dialog : {"colour picker", "shelf menu", "shortcut alert", "folder panel"}) {
            for (const char* ending : {"emptied", "removed"})
                QTest::addRow("%s, %s", dialog, ending) << dialog << ending;
        }
        // A running favourite keeps the window open when it empties.
        QTest::newRow("queue menu, removed") << "queue menu"
                                             << "removed";
    }
    void dialogsOutliveTheirWindow() {
        QFETCH(QString, dialog);
        QFETCH(QString, ending);
        FakeUserPrompts prompts;
        prompts.folderAnswers = {m_folder.path()};
        AppSettings::shared().setCloseWhenEmpty(true);
        const ShelfFavoriteAction favorite = weeklyZipFavorite();
        update([&](Shelf& s) { s.favorites = {favorite}; });
        setFileCount(2);
        ShelfWindowView* view = open(m_id);
        setFileCount(1);
        // Compared at the end: a colour picker closed after its window has gone must not write a
        // colour into the shelf.
        const ShelfColorData colour = shelf().colorData;
        int started = 0;
        // Replaces the start of the real tool, so no archive is made and the runs are merely
        // counted. Since nothing reports an end, a favourite once started stays running.
        view->favoriteRunner()->setToolStarter(
            [&started](FavoriteRunner&, const QueuedFavoriteRun&) { ++started; });

        // Runs inside the nested event loop of the dialog or menu. The flush at its end deletes
        // the window while the call that opened the dialog has not returned yet, which is the
        // situation under test.
        const auto endWindow = [this, ending] {
            if (ending == QLatin1String("emptied")) {
                setFileCount(0);
                m_scheduler->get().advance(ShelfWindowView::closeWhenEmptyDelayMs);
            } else {
                m_manager->setShelves({});
            }
            flushDeletes();
        };
        const auto closeDialogs = [] {
            // Menus can be stacked, so popups are closed one by one until none is active. For
            // modal dialogs a single one is enough.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        };
        const auto openShelfMenu = [view] {
            ShelfHeaderBar* header = view->headerBar();
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                    header->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(header, &event);
        };
        if (dialog == QLatin1String("colour picker")) {
            view->setShowCustomizer(true);
            auto* picker = view->findChild<QToolButton*>(QStringLiteral("colorPicker"));
            QVERIFY(picker);
            // The steps are armed before the click, because the click may not return until the
            // dialog is closed. Armed afterwards they would come too late, and the test would
            // hang.
            runSteps({endWindow, closeDialogs});
            picker->click();
        } else if (dialog == QLatin1String("shelf menu")) {
            // A menu that outlived its window would still act on it.
            const auto chooseRemove = [] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : menu->actions()) {
                        if (action->text() == QLatin1String("Remove Shelf Permanently"))
                            action->trigger();
                    }
                }
            };
            // The item is chosen only if a menu is still up after its window has ended. If it is,
            // and it acts, the checks at the end find the shelf or the window in the wrong state.
            runSteps({endWindow, chooseRemove, closeDialogs});
            openShelfMenu();
        } else if (dialog == QLatin1String("shortcut alert")) {
            const auto chooseShortcut = [this] {
                // The window's own menu, else the one that pops up on its own.
                QMenu* menu = m_view ? m_view->findChild<QMenu*>(QStringLiteral("shelfMenu")) : nullptr;
                if (!menu)
                    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction* action : menu->actions()) {
                    if (action->text().endsWith(QStringLiteral("Custom Shortcut\u2026")))
                        action->trigger();
                }
            };
            // The extra step in the middle runs what choosing the item has put on the manual clock
            // with no delay. Without it the window would end before the alert had come up.
            runSteps({chooseShortcut, [this] { m_scheduler->get().advance(0); }, endWindow, closeDialogs});
            openShelfMenu();
        } else if (dialog == QLatin1String("queue menu")) {
            view->favoriteRunner()->runOrQueueFavorite(favorite);
            // The favourite counts as running from here on, and a shelf with a running job does
            // not close when emptied. That is why this dialog has only the row in which the shelf
            // is removed.
            QCOMPARE(started, 1);
            runSteps({endWindow, closeDialogs});
            Q_EMIT view->headerBar()->ringButton()->customContextMenuRequested(QPoint(2, 2));
        } else {
            // The window ends while the runner waits for the folder. The panel still answers with
            // a folder, and the count of 0 at the end shows that the runner did not start anything
            // with it.
            prompts.whileFolderPanelShown = endWindow;
            view->favoriteRunner()->runOrQueueFavorite(favorite);
        }
        QTRY_VERIFY(!m_view);
        QTRY_VERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
        flushDeletes();
        // Catches a dialog or menu that lost its owner and stayed on screen.
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
        QCOMPARE(started, dialog == QLatin1String("queue menu") ? 1 : 0);
        if (ending == QLatin1String("removed")) {
            // With the shelf removed it cannot be read any more, so the check is that nothing has
            // written it back. An update from a late dialog would bring it to light here.
            QVERIFY(m_manager->shelves().isEmpty());
        } else {
            QVERIFY(shelf().files.isEmpty());
            QCOMPARE(shelf().colorData, colour);
        }
    }

    // --- Moving ---

    void dragHandleMovesItsWindowAndReports() {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 240, 160);
        auto* handle = new WindowDragHandle(&window);
        handle->setGeometry(0, 0, 240, 40);
        QStringList calls;
        handle->setOnDragBegan([&] { calls << QStringLiteral("began"); });
        handle->setOnDragEnded([&] { calls << QStringLiteral("ended"); });
        window.show();
        const QRectF start = DesktopScreens::frameOf(&window);

        // Pressed and released without moving: both calls, no move.
        const QPoint at = handle->mapToGlobal(QPoint(20, 20));
        sendMouse(handle, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(handle, QEvent::MouseButtonRelease, at, Qt::NoButton);
        // A press without a move still counts as a drag for the callbacks. Each comes exactly once
        // and in this order.
        QCOMPARE(calls, QStringList({"began", "ended"}));
        QCOMPARE(DesktopScreens::frameOf(&window), start);

        // 30 right and 20 up.
        drag(handle, QPoint(30, -20));
        // The pointer moves in Qt's direction, where y grows downwards, and frames are read with y
        // growing upwards. A move by -20 therefore raises the frame by 20.
        QCOMPARE(DesktopScreens::frameOf(&window).topLeft(), start.topLeft() + QPointF(30, 20));

        // A height change during the drag keeps the top edge where the pointer takes it.
        const QRectF before = DesktopScreens::frameOf(&window);
        const QPoint press = handle->mapToGlobal(handle->rect().center());
        sendMouse(handle, QEvent::MouseButtonPress, press, Qt::LeftButton);
        // The window grows from 160 to 220 between press and move. A handle that remembered the
        // lower left corner at the press would put the top edge 60 too high or too low.
        window.resize(240, 220);
        sendMouse(handle, QEvent::MouseMove, press + QPoint(0, 10), Qt::LeftButton);
        sendMouse(handle, QEvent::MouseButtonRelease, press + QPoint(0, 10), Qt::NoButton);
        const QRectF after = DesktopScreens::frameOf(&window);
        // With y growing upwards, bottom() is the larger y and so the top edge on screen. The
        // pointer went down by 10, and this edge has to go down by the same 10 despite the new
        // height.
        QCOMPARE(after.bottom(), before.bottom() - 10);
        QCOMPARE(after.height(), 220.0);
    }

    void backgroundMovesTheWindowButNotTheDropZone() {
        ShelfWindowView* view = open(m_id);
        const QRectF start = DesktopScreens::frameOf(view);
        drag(view->findChild<QWidget*>(QStringLiteral("headerBar")), QPoint(25, 15));
        QCOMPARE(DesktopScreens::frameOf(view).topLeft(), start.topLeft() + QPointF(25, -15));
        drag(view->findChild<QWidget*>(QStringLiteral("emptyDropZone")), QPoint(40, 40));
        // The second drag must leave the window where the first one put it, so the drop zone keeps
        // its mouse events to itself.
        QCOMPARE(DesktopScreens::frameOf(view).topLeft(), start.topLeft() + QPointF(25, -15));
    }

    // --- The frame as painted ---

    void paintedFrame_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<int>("highlightPhase");
        QTest::addColumn<QColor>("inside");
        QTest::addColumn<bool>("squareCorners");
        QTest::newRow("retro") << AppTheme::retro << 0 << QColor(200, 197, 188) << true;
        QTest::newRow("onyx") << AppTheme::onyx << 0 << QColor(15, 15, 20) << false;
        QTest::newRow("light") << AppTheme::light << 0 << QColor() << false;
        QTest::newRow("retro, strong blink") << AppTheme::retro << 1 << QColor(200, 197, 188) << true;
    }
    void paintedFrame() {
        QFETCH(AppTheme, theme);
        QFETCH(int, highlightPhase);
        QFETCH(QColor, inside);
        QFETCH(bool, squareCorners);
        AppSettings::shared().setTheme(theme);
        ShelfWindowView* view = open(m_id);
        view->setHighlightPhase(highlightPhase);
        const QImage image = view->grab().toImage();
        const QColor middle = image.pixelColor(view->width() / 2, view->height() - 30);
        // An opaque theme has its fill compared within 2 per channel, which leaves room for a tint
        // or rounding. The light theme has no fixed colour in the table, and its pixel only has to
        // be translucent.
        if (inside.isValid())
            QVERIFY2(qAbs(middle.red() - inside.red()) <= 2 && qAbs(middle.green() - inside.green()) <= 2 &&
                         qAbs(middle.blue() - inside.blue()) <= 2,
                     qPrintable(middle.name()));
        else
            QVERIFY(middle.alpha() > 0 && middle.alpha() < 255);
        // The very first pixel tells the corner's shape: fully covered if square, mostly clear if
        // round. The limit of 128 leaves room for the shadow, which shows through a rounded
        // corner.
        const QColor corner = image.pixelColor(0, 0);
        if (squareCorners)
            QCOMPARE(corner.alpha(), 255);
        else
            QVERIFY(corner.alpha() < 128);
        // The blink paints a 5-point border in the shelf colour: its inner half is orange.
        const QColor edge = image.pixelColor(1, view->height() / 2);
        if (highlightPhase == 1)
            QVERIFY2(edge.red() > 180 && edge.green() > 80 && edge.green() < 130 && edge.blue() < 40,
                     qPrintable(edge.name()));
    }
};

QTEST_MAIN(TestShelfWindowView)
#include "tst_shelfwindowview.moc"
