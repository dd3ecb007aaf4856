// Tucking, peeking, retucking and flying to the pointer on the manual clock: real shelf windows on one
// offscreen 1920 × 1080 screen, a real shelf manager, and a pointer the test moves.
#include "OffscreenScreens.h"

#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

Q_DECLARE_METATYPE(ShelfSize)
Q_DECLARE_METATYPE(TuckEdge)

namespace {
// Which tuck notifications reached the centre, as their names without the prefix, with the time. A post
// is recorded after the observers that were there before (the tuck manager's and the windows'), so
// what those post in answer comes first.
class TuckNotes final : public QObject {
public:
    TuckNotes() {
        connect(&EventBus::shared(), &EventBus::posted, this, [this](const Notification& n) {
            times.append(Scheduler::shared().monotonicMs());
            if (n.name != AppNotifications::shelfReceivedDrop && n.name != AppNotifications::shelfSizeChanged)
                names.append(n.name.mid(QStringLiteral("BrimvaleApp.").size()));
        });
    }
    QStringList take() {
        times.clear();
        return std::exchange(names, {});
    }
    QStringList names;
    QList<qint64> times;
};
} // namespace

class TestShelfTucking final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_clock;
    std::unique_ptr<ShelfManager> m_manager;
    QList<QPointer<ShelfWindowView>> m_views;
    QPointF m_pointer{10, 10};
    bool m_leftDown = false;

    ShelfTuckManager& tuck() { return ShelfTuckManager::shared(); }

    QUuid addShelf(const QString& name) {
        const Shelf s =
            Shelf::create(name, ShelfColorData::fromColor(QColor(40, 120, 220)), QStringLiteral("tray"));
        m_manager->appendShelf(s);
        return s.id;
    }
    // A floating shelf window whose top-left corner is at `qtTopLeft` in Qt's coordinates.
    ShelfWindowView* open(const QUuid& id, QPoint qtTopLeft = {600, 300}) {
        auto* view = new ShelfWindowView(id);
        view->show();
        view->move(qtTopLeft);
        m_views.append(view);
        return view;
    }
    QRectF frame(const QWidget* w) const { return DesktopScreens::frameOf(w); }
    void advance(int ms) { m_clock->get().advance(ms); }
    // The pointer to `p`; a window it comes into gets its enter event, as the window system sends it.
    void pointAt(QPointF p) {
        const QPointF from = m_pointer;
        m_pointer = p;
        for (const QPointer<ShelfWindowView>& view : std::as_const(m_views)) {
            if (view && view->isVisible() && frame(view).contains(p) && !frame(view).contains(from)) {
                QEvent enter(QEvent::Enter);
                QCoreApplication::sendEvent(view, &enter);
            }
        }
        advance(ShelfTuckManager::pointerPollMs);
    }
    // The pointer onto the window, and the whole peek slide (the watch sees the pointer within a poll).
    void peekUnderPointer(const QWidget* view) {
        pointAt(frame(view).center());
        advance(ShelfTuckManager::slideMs + ShelfTuckManager::pointerPollMs);
    }
    // setTuckEdge and the whole slide to the strip.
    void tuckNow(const QUuid& id, TuckEdge edge) {
        tuck().setTuckEdge(id, edge);
        advance(ShelfTuckManager::slideMs + 1);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(DesktopScreens::visibleFrame(QGuiApplication::primaryScreen()), QRectF(0, 0, 1920, 1080));
        tuck().setPointer({[this] { return m_pointer; }, [this] { return m_leftDown; }});
    }

    void init() {
        m_clock = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        AppSettings& settings = AppSettings::shared();
        settings.setShelfSize(ShelfSize::compact);
        settings.setHotkeyPinEnabled(true);
        settings.setHotkeyHoldUntilHotkey(false);
        m_pointer = {10, 10};
        m_leftDown = false;
        // The size setting's re-layout of tucked shelves is due shortly; let it pass before each test.
        advance(ShelfTuckManager::resizeDelayMs);
    }

    void cleanup() {
        for (const QPointer<ShelfWindowView>& view : std::as_const(m_views))
            delete view;
        m_views.clear();
        QVERIFY(tuck().windows().isEmpty());
        QVERIFY(!tuck().isWatchingPointer());
        m_manager.reset();
        m_clock.reset();
    }

    // --- Frames ---

    void stripAndPeekedFrames_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<TuckEdge>("edge");
        QTest::addColumn<QRectF>("strip");
        QTest::addColumn<qreal>("peekedX");
        QTest::addColumn<qreal>("peekedWidth");
        // Top edges stay where the floating window's was: 1080 − 300.
        QTest::newRow("compact right")
            << ShelfSize::compact << TuckEdge::right << QRectF(1896, 780 - 116, 24, 116) << 1700.0 << 220.0;
        QTest::newRow("large right") << ShelfSize::large << TuckEdge::right
                                     << QRectF(1896, 780 - 132, 24, 132) << 1660.0 << 260.0;
        QTest::newRow("compact left")
            << ShelfSize::compact << TuckEdge::left << QRectF(0, 780 - 116, 24, 116) << 0.0 << 220.0;
        QTest::newRow("large left") << ShelfSize::large << TuckEdge::left << QRectF(0, 780 - 132, 24, 132)
                                    << 0.0 << 260.0;
    }
    void stripAndPeekedFrames() {
        QFETCH(ShelfSize, size);
        QFETCH(TuckEdge, edge);
        QFETCH(QRectF, strip);
        QFETCH(qreal, peekedX);
        QFETCH(qreal, peekedWidth);
        AppSettings::shared().setShelfSize(size);
        advance(ShelfTuckManager::resizeDelayMs);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        const QRectF floating = frame(view);
        QCOMPARE(floating.width(), peekedWidth);
        TuckNotes notes;

        tuckNow(id, edge);
        QCOMPARE(frame(view), strip);
        // Stored before the window moves, the shelf is drawn as a strip already: the expanded frame keeps
        // the floating window's x and top edge, at the full width.
        const QRectF expanded = *tuck().expandedFrame(id);
        QCOMPARE(expanded.x(), floating.x());
        QCOMPARE(expanded.bottom(), floating.bottom());
        QCOMPARE(expanded.width(), peekedWidth);
        QVERIFY(view->isCollapsedToStrip());
        QVERIFY(!tuck().hasShadow(id));
        QVERIFY(tuck().hasTrackingView(id));
        // The pointer is away: the strip waits for it to come without looking.
        QVERIFY(!tuck().isWatchingPointer());
        // A tuck posts no slide notification; the shelf is stored with its screen.
        QCOMPARE(notes.take(), QStringList());
        QCOMPARE(m_manager->shelf(id)->tuckedEdge, std::optional(edge));
        QCOMPARE(m_manager->shelf(id)->tuckedScreenName,
                 std::optional(QGuiApplication::primaryScreen()->name()));

        // The pointer on the strip peeks the shelf out to full size, top edge kept.
        pointAt(strip.center());
        const QString side = edge == TuckEdge::left ? QStringLiteral("left") : QStringLiteral("right");
        QCOMPARE(notes.take(), QStringList({side + "TuckSlideWillPeek", "shelfPeeked"}));
        // On the shelf, the pointer is watched until it leaves.
        QVERIFY(tuck().isWatchingPointer());
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(notes.take(), QStringList({side + "TuckSlideDidPeek"}));
        QCOMPARE(frame(view).x(), peekedX);
        QCOMPARE(frame(view).width(), peekedWidth);
        QCOMPARE(frame(view).bottom(), floating.bottom());
        QCOMPARE(view->height(), int(floating.height()));
        QVERIFY(tuck().hasShadow(id));
        QVERIFY(view->showsFullShelf());
    }

    // --- Peek and retuck timelines ---

    void pointerLeavesAndComesBack_data() {
        QTest::addColumn<int>("backAfterMs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stays away") << -1
                                    << QStringList({"shelfWillRetuck", "rightTuckSlideWillRetuck",
                                                    "shelfUnpeeked", "rightTuckSlideDidRetuck"});
        QTest::newRow("back within 0.6 s") << 500 << QStringList();
    }
    void pointerLeavesAndComesBack() {
        QFETCH(int, backAfterMs);
        QFETCH(QStringList, expected);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        const QRectF strip = frame(view);
        peekUnderPointer(view);
        TuckNotes notes;

        const qint64 left = m_clock->get().monotonicMs();
        pointAt({800, 500});
        if (backAfterMs >= 0) {
            advance(backAfterMs - ShelfTuckManager::pointerPollMs);
            pointAt(frame(view).center());
            advance(2000);
            QCOMPARE(notes.take(), expected);
            QVERIFY(tuck().isPeeked(id));
            return;
        }
        advance(2000);
        QCOMPARE(notes.names, expected);
        // The countdown starts when the watch sees the pointer gone, within one poll of the move.
        const qint64 announced = notes.times.at(0) - left;
        QVERIFY2(announced > ShelfTuckManager::retuckDelayMs &&
                     announced <= ShelfTuckManager::retuckDelayMs + ShelfTuckManager::pointerPollMs,
                 qPrintable(QString::number(announced)));
        QCOMPARE(notes.times.at(1) - notes.times.at(0), qint64(ShelfTuckManager::retuckAnnounceMs));
        QCOMPARE(notes.times.at(2), notes.times.at(1));
        QCOMPARE(notes.times.at(3) - notes.times.at(2), qint64(ShelfTuckManager::slideMs));
        QVERIFY(!tuck().isPeeked(id));
        QCOMPARE(frame(view), strip);
        QVERIFY(!tuck().hasShadow(id));
        QVERIFY(view->isCollapsedToStrip());
    }

    void retuckSlideKeepsTheFullShelfUntilItEnds() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        peekUnderPointer(view);
        tuck().retuckAfterTimer(id, TuckEdge::right);
        advance(ShelfTuckManager::retuckAnnounceMs);
        // Unpeeked and sliding: still peeked for the manager, still the full shelf in the window.
        QVERIFY(tuck().isPeeked(id));
        QVERIFY(!view->isPeeked());
        QVERIFY(view->showsFullShelf());
        advance(ShelfTuckManager::slideMs);
        QVERIFY(!tuck().isPeeked(id));
        QVERIFY(view->isCollapsedToStrip());
    }

    void highlightRevealsThenRetucksOnTheTimers() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::left);
        view->hide();
        TuckNotes notes;

        tuck().highlightShelf(id);
        QVERIFY(view->isVisible());
        QCOMPARE(tuck().activeShelfID(), std::optional(id));
        QCOMPARE(notes.take(), QStringList({"leftTuckSlideWillPeek", "shelfPeeked", "highlightShelf"}));
        QVERIFY(tuck().hasCollapseTimer(id));
        advance(2099);
        QCOMPARE(notes.take(), QStringList({"leftTuckSlideDidPeek"}));
        advance(1);
        QCOMPARE(notes.take(), QStringList({"shelfWillRetuck"}));
        advance(120);
        QCOMPARE(notes.take(), QStringList({"leftTuckSlideWillRetuck", "shelfUnpeeked"}));
    }

    // A drag from another program over a strip: its pointer grab sends the window no Enter, only the drag's
    // events. Files slide the shelf out and keep it out while the drag rests on it; text it refuses leaves
    // it.
    void dragOverAStrip_data() {
        QTest::addColumn<bool>("files");
        QTest::newRow("files it takes") << true;
        QTest::newRow("text it refuses") << false;
    }
    void dragOverAStrip() {
        QFETCH(bool, files);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        const QRectF strip = frame(view);
        TuckNotes notes;

        QMimeData data;
        if (files)
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/minutes.txt"))});
        else
            data.setText(QStringLiteral("minutes"));
        m_pointer = strip.center();
        const QPoint at(qRound(strip.width() / 2), qRound(strip.height() / 2));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QCOMPARE(move.isAccepted(), files);
        // Longer than the 1.5 + 0.6 s after which a reveal alone would go back.
        advance(3000);
        if (!files) {
            QCOMPARE(notes.take(), QStringList());
            QCOMPARE(frame(view), strip);
            return;
        }
        QCOMPARE(notes.take(),
                 QStringList({"rightTuckSlideWillPeek", "shelfPeeked", "rightTuckSlideDidPeek"}));
        QVERIFY(tuck().isPeeked(id));

        // The drag goes away: the usual countdown, announcement and slide.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view, &leave);
        pointAt({800, 500});
        advance(ShelfTuckManager::retuckDelayMs + ShelfTuckManager::retuckAnnounceMs +
                ShelfTuckManager::slideMs);
        QCOMPARE(notes.take(), QStringList({"shelfWillRetuck", "rightTuckSlideWillRetuck", "shelfUnpeeked",
                                            "rightTuckSlideDidRetuck"}));
        QCOMPARE(frame(view), strip);
    }

    void headerDragHoldsTheShelfWhereItIsLeft() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        peekUnderPointer(view);

        tuck().beginHeaderDrag(id);
        QVERIFY(tuck().isDraggingHeader(id));
        view->move(view->x(), 100);
        pointAt({800, 500});
        advance(3000);
        QVERIFY(tuck().isPeeked(id));
        tuck().peek(id);
        tuck().endHeaderDrag(id);
        QVERIFY(!tuck().isDraggingHeader(id));
        // The expanded frame keeps its top edge where the drag left the window; nothing moves.
        QCOMPARE(tuck().expandedFrame(id)->bottom(), frame(view).bottom());
        QCOMPARE(frame(view).bottom(), 1080.0 - 100);
        QVERIFY(!tuck().hasCollapseTimer(id));
        QVERIFY(tuck().isPeeked(id));
    }

    void tuckingAPeekedShelfUnpeeksWithoutSlideNotes() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        pointAt(frame(view).center());
        TuckNotes notes;
        // The peek is cut short by the tuck: no did-peek.
        tuck().setTuckEdge(id, TuckEdge::left);
        QCOMPARE(notes.take(), QStringList({"shelfUnpeeked"}));
        m_pointer = {800, 500};
        advance(ShelfTuckManager::slideMs - 1);
        // The pointer on the new strip as the slide ends: it peeks right after.
        m_pointer = {5, frame(view).center().y()};
        advance(2);
        QCOMPARE(notes.take(), QStringList({"leftTuckSlideWillPeek", "shelfPeeked"}));
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(frame(view).x(), 0.0);
        QCOMPARE(frame(view).width(), 220.0);
    }

    void floatingFreelyEndsTheTuck() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        tuck().setTuckEdge(id, std::nullopt);
        QVERIFY(!tuck().expandedFrame(id));
        QVERIFY(!tuck().hasTrackingView(id));
        QVERIFY(tuck().hasShadow(id));
        QVERIFY(!tuck().isWatchingPointer());
        // The window keeps its place; its content takes the full width again.
        QCOMPARE(frame(view).x(), 1896.0);
        QCOMPARE(view->width(), 220);
        QCOMPARE(m_manager->shelf(id)->tuckedEdge, std::nullopt);
        QCOMPARE(m_manager->shelf(id)->tuckedScreenName, std::nullopt);

        // Untucking a shelf that never was tucked stores the empty edge and moves nothing.
        const QRectF before = frame(view);
        TuckNotes notes;
        tuck().setTuckEdge(id, std::nullopt);
        QCOMPARE(frame(view), before);
        QCOMPARE(notes.take(), QStringList());
    }

    // --- Hot keys ---

    void flyToThePointer_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("origin");
        QTest::newRow("bottom left corner") << QPointF(5, 5) << QPointF(4, 4);
        QTest::newRow("top right corner") << QPointF(1915, 1075) << QPointF(1696, 776);
        QTest::newRow("middle") << QPointF(960, 540) << QPointF(850, 390);
    }
    void flyToThePointer() {
        QFETCH(QPointF, pointer);
        QFETCH(QPointF, origin);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        view->setMinimumHeight(300);
        view->resize(220, 300);
        const QRectF before = frame(view);
        m_pointer = pointer;

        EventBus::shared().post(
            AppNotifications::highlightShelf,
            {{QStringLiteral("id"), QVariant::fromValue(id)}, {QStringLiteral("fromHotkey"), true}});
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(frame(view), QRectF(origin, QSizeF(220, 300)));
        QVERIFY(tuck().isFloatingPinned(id));
        QCOMPARE(tuck().floatingOriginalFrame(id), std::optional(before));

        // Pinned: the next press sends it back, and a shelf the hot key showed is hidden again.
        tuck().rehideAfterHotkeyCycle(id);
        EventBus::shared().post(
            AppNotifications::highlightShelf,
            {{QStringLiteral("id"), QVariant::fromValue(id)}, {QStringLiteral("fromHotkey"), true}});
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(frame(view), before);
        QVERIFY(!view->isVisible());
        QVERIFY(m_manager->userHiddenShelfIDs().contains(id));
        QVERIFY(!tuck().isFloatingPinned(id));
    }

    void unpinnedFloatOfATuckedShelf() {
        AppSettings::shared().setHotkeyPinEnabled(false);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        m_pointer = {960, 540};
        TuckNotes notes;
        tuck().revealTuckedShelf(id, true);
        QCOMPARE(notes.take(), QStringList({"shelfPeeked"}));
        advance(ShelfTuckManager::slideMs);
        QVERIFY(tuck().isCursorFloated(id));
        QVERIFY(tuck().hasCursorMonitor(id));
        QVERIFY(!tuck().hasTrackingView(id));
        QVERIFY(frame(view).contains(m_pointer));

        // Dragging with the left button held outside keeps it; moving with the button up sends it back.
        m_leftDown = true;
        pointAt({100, 100});
        advance(1);
        QVERIFY(tuck().isCursorFloated(id));
        m_leftDown = false;
        pointAt({120, 100});
        advance(1);
        QCOMPARE(notes.take(), QStringList({"shelfUnpeeked"}));
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(frame(view).x(), 1896.0);
        QVERIFY(tuck().hasTrackingView(id));
        QVERIFY(!tuck().hasCursorMonitor(id));
    }

    void unpinnedFloatWithAStillPointerGoesBackAfterTwoSeconds() {
        AppSettings::shared().setHotkeyPinEnabled(false);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::left);
        m_pointer = {960, 540};
        tuck().revealTuckedShelf(id, true);
        advance(ShelfTuckManager::slideMs);
        // The shelf is flown under the pointer; the pointer is then outside it without moving.
        view->move(0, 0);
        advance(ShelfTuckManager::floatCheckMs - ShelfTuckManager::slideMs - 1);
        QVERIFY(tuck().isCursorFloated(id));
        advance(1);
        QVERIFY(!tuck().isCursorFloated(id));
    }

    void dropOnAPinnedShelf_data() {
        QTest::addColumn<bool>("hold");
        QTest::newRow("goes back") << false;
        QTest::newRow("held until the hot key") << true;
    }
    void dropOnAPinnedShelf() {
        QFETCH(bool, hold);
        AppSettings::shared().setHotkeyHoldUntilHotkey(hold);
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        m_pointer = {960, 540};
        tuck().revealTuckedShelf(id, true);
        advance(ShelfTuckManager::slideMs);
        QVERIFY(tuck().isPinned(id));
        // Pinned shelves have no monitor: the pointer leaving does nothing.
        pointAt({10, 10});
        advance(3000);
        QVERIFY(tuck().isCursorFloated(id));

        EventBus::shared().post(AppNotifications::shelfReceivedDrop,
                                {{QStringLiteral("id"), QVariant::fromValue(id)}});
        advance(ShelfTuckManager::dropRetuckMs + ShelfTuckManager::slideMs);
        QCOMPARE(tuck().isPinned(id), hold);
        QCOMPARE(frame(view).x() == 1896, !hold);
    }

    void targetShelfForHotkey() {
        const QUuid a = addShelf(QStringLiteral("A"));
        const QUuid b = addShelf(QStringLiteral("B"));
        const QUuid c = addShelf(QStringLiteral("C"));
        ShelfWindowView* viewA = open(a, {100, 100});
        ShelfWindowView* viewB = open(b, {500, 100});
        ShelfWindowView* viewC = open(c, {900, 100});
        viewC->hide();

        // Under the pointer wins over the active shelf; a hidden window never counts.
        tuck().setActiveShelfID(a);
        m_pointer = frame(viewB).center();
        QCOMPARE(tuck().targetShelfForHotkey(), std::optional(b));
        QCOMPARE(tuck().activeShelfID(), std::optional(b));
        m_pointer = frame(viewC).center();
        QCOMPARE(tuck().targetShelfForHotkey(), std::optional(b));
        tuck().setActiveShelfID(c);
        QCOMPARE(tuck().targetShelfForHotkey(), std::optional(b));
        // A shelf deleted from the list is no candidate.
        m_manager->setShelves({*m_manager->shelf(a), *m_manager->shelf(c)});
        QCOMPARE(tuck().targetShelfForHotkey(), std::optional(a));
        delete viewA;
        QCOMPARE(tuck().targetShelfForHotkey(), std::nullopt);
        viewC->show();
        QCOMPARE(tuck().targetShelfForHotkey(), std::optional(c));
        Q_UNUSED(viewB);
    }

    // --- Settings and system events ---

    void shelfSizeChangeReslidesTuckedShelves() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        AppSettings::shared().setShelfSize(ShelfSize::large);
        advance(ShelfTuckManager::resizeDelayMs - 1);
        QCOMPARE(tuck().expandedFrame(id)->width(), 220.0);
        advance(1 + ShelfTuckManager::slideMs);
        QCOMPARE(tuck().expandedFrame(id)->width(), 260.0);
        QCOMPARE(frame(view).width(), 24.0);
        QCOMPARE(view->height(), 132);
    }

    void screenChangeAndWakePlaceStripsAgain() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        const QRectF strip = frame(view);
        view->move(300, 300);
        // Several signals of one change: one re-layout on the next turn, without a slide.
        tuck().handleScreenConfigurationChanged();
        tuck().handleScreenConfigurationChanged();
        QCOMPARE(m_clock->get().pendingCount() > 0, true);
        advance(0);
        QCOMPARE(frame(view), strip);
        QVERIFY(tuck().hasTrackingView(id));

        tuck().handleSystemWake();
        advance(0);
        pointAt(strip.center());
        QVERIFY(tuck().isPeeked(id));
    }

    void windowsOpenedTuckedGoBackToTheirStrip() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        Shelf s = *m_manager->shelf(id);
        s.tuckedEdge = TuckEdge::left;
        s.tuckedScreenName = QGuiApplication::primaryScreen()->name();
        m_manager->updateShelf(s);
        ShelfWindowView* view = open(id);
        QVERIFY(view->isCollapsedToStrip());
        advance(ShelfWindowView::tuckRestoreDelayMs + ShelfTuckManager::slideMs);
        QCOMPARE(frame(view).x(), 0.0);
        QVERIFY(tuck().hasTrackingView(id));
        // It expands again under the pointer.
        pointAt(frame(view).center());
        advance(ShelfTuckManager::slideMs);
        QCOMPARE(frame(view).width(), 220.0);
    }

    void unregisteringDropsEverything() {
        const QUuid id = addShelf(QStringLiteral("Inbox"));
        ShelfWindowView* view = open(id);
        tuckNow(id, TuckEdge::right);
        tuck().highlightShelf(id);
        tuck().rehideAfterHotkeyCycle(id);
        delete view;
        QVERIFY(!tuck().expandedFrame(id));
        QVERIFY(!tuck().isPeeked(id));
        QVERIFY(!tuck().hasCollapseTimer(id));
        QVERIFY(!tuck().hasTrackingView(id));
        QVERIFY(!tuck().rehidesAfterHotkeyCycle(id));
        QVERIFY(!tuck().activeShelfID());
        QVERIFY(!tuck().isWatchingPointer());
    }
};

// The examples' screen: one 1920 × 1080 offscreen screen.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!useOffscreenScreens(dir, R"([{"name":"Screen-1","x":0,"y":0,"width":1920,"height":1080,)"
                                  R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}])"))
        return 1;
    QApplication app(argc, argv);
    TestShelfTucking test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shelftucking.moc"
