// The tuck manager's registry, the state it keeps per shelf, and its screen and frame helpers on real
// (offscreen) windows.
#include "model/ShelfManager.h"
#include "platform/Scheduler.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

// Puts real windows under a tuck manager and reads back what it holds for each shelf. Cases
// register a window under a shelf id, start some behaviour, and then unregister it to see that the
// state goes too. Where slides, timers or polling matter, a manual clock and a supplied pointer
// position replace real time and the real mouse. Settings are shared by the whole process, so
// cases set the values they depend on. Later cases cover the stored screen of a shelf and the
// placement helpers.
Q_DECLARE_METATYPE(ShelfSize)

namespace {
// The window has no parent and belongs to the caller, since the manager is given only a raw
// pointer. Being frameless, it has no decoration that would make its frame larger than the
// requested size.
std::unique_ptr<QWidget> shelfWindow(QSize size) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window->resize(size);
    return window;
}

// What the manager says it holds about a shelf, in words.
QString held(const ShelfTuckManager& manager, const QUuid& id) {
    // Words are joined in the order of this table, so the expected strings in the rows must list
    // them in the same order.
    QStringList words;
    const std::pair<bool, const char*> facts[] = {
        {manager.expandedFrame(id).has_value(), "tucked"},
        {manager.hasTrackingView(id), "tracked"},
        {manager.hasCursorMonitor(id), "monitored"},
        {manager.hasCollapseTimer(id), "timer"},
        {manager.isPeeked(id), "peeked"},
        {manager.isDraggingHeader(id), "dragged"},
        {manager.isPinned(id), "pinned"},
        {manager.isCursorFloated(id), "floated"},
        {manager.isFloatingPinned(id), "floatingPinned"},
        {manager.floatingOriginalFrame(id).has_value(), "original"},
        {manager.rehidesAfterHotkeyCycle(id), "rehide"},
        {!manager.hasShadow(id), "shadowless"},
    };
    // The shadow entry is inverted: a shelf with its shadow adds no word. An id the manager knows
    // nothing about therefore gives an empty string, which is how the test recognises that the
    // state is gone.
    for (const auto& [fact, word] : facts) {
        if (fact)
            words.append(QLatin1String(word));
    }
    return words.join(u' ');
}

// Each value selects one call on the manager in the test below, so a new kind of held state needs
// a value, a switch case and a table row.
enum class Hold { expandedFrame, strip, cursorMonitor, reveal, hotkeyPin, floatingPin, headerDrag, rehide };
} // namespace

Q_DECLARE_METATYPE(Hold)

class TestShelfTuckManager final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The shelf registered last becomes the active one, and registering a known id again replaces
    // its window without adding an entry. That is why the count stays at 2 while the active shelf
    // moves from b back to a.
    void registryAndActiveShelf() {
        ShelfTuckManager manager;
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        auto first = shelfWindow({220, 300});
        auto second = shelfWindow({220, 300});
        auto replacement = shelfWindow({220, 300});

        QVERIFY(!manager.activeShelfID());
        manager.registerWindow(a, first.get());
        manager.registerWindow(b, second.get());
        QCOMPARE(manager.activeShelfID(), std::optional(b));
        QCOMPARE(manager.windowForShelf(a), first.get());

        manager.registerWindow(a, replacement.get());
        QCOMPARE(manager.windowForShelf(a), replacement.get());
        QCOMPARE(manager.windows().size(), 2);
        QCOMPARE(manager.activeShelfID(), std::optional(a));

        // Unregistering another shelf leaves the active one; unregistering the active one empties it.
        manager.unregisterWindow(b);
        QCOMPARE(manager.activeShelfID(), std::optional(a));
        QVERIFY(!manager.windowForShelf(b));
        manager.unregisterWindow(a);
        QVERIFY(!manager.activeShelfID());
        QVERIFY(manager.windows().isEmpty());
        // An id that was never registered gives null instead of creating an entry.
        QVERIFY(!manager.windowForShelf(QUuid::createUuid()));
    }

    // The window is destroyed without being unregistered first. The manager must notice that by
    // itself, both in the lookup and in the list of windows, or callers would get a dangling
    // pointer.
    void destroyedWindowIsNeverHandedOut() {
        ShelfTuckManager manager;
        const QUuid id = QUuid::createUuid();
        auto window = shelfWindow({220, 300});
        manager.registerWindow(id, window.get());
        window.reset();
        QVERIFY(!manager.windowForShelf(id));
        QVERIFY(manager.windows().isEmpty());
    }

    // Two shelves hold the same; the one whose window unregisters keeps nothing, the other all of it.
    void stateGoesWithTheShelf_data() {
        QTest::addColumn<Hold>("hold");
        QTest::addColumn<bool>("storedTucked");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("watching");
        QTest::newRow("expanded frame") << Hold::expandedFrame << false << "tucked" << false;
        // With the pointer away, a strip waits for the window system's enter event.
        QTest::newRow("strip") << Hold::strip << false << "tucked tracked shadowless" << false;
        // This is the one row that keeps the pointer watch running, so it also shows that the
        // watch survives the first shelf's removal and stops after the second.
        QTest::newRow("cursor monitor") << Hold::cursorMonitor << false << "monitored" << true;
        // The pointer is away from the revealed shelf, so a timer to tuck it again is pending. The
        // hot-key row below expects a pin in its place and no timer.
        QTest::newRow("revealed, retuck waiting") << Hold::reveal << true << "tucked timer peeked" << false;
        QTest::newRow("hot-key pin") << Hold::hotkeyPin << true << "tucked peeked pinned floated" << false;
        QTest::newRow("floating pin") << Hold::floatingPin << false << "floatingPinned original" << false;
        QTest::newRow("header drag") << Hold::headerDrag << false << "dragged" << false;
        QTest::newRow("rehide after the hot key") << Hold::rehide << false << "rehide" << false;
    }
    void stateGoesWithTheShelf() {
        QFETCH(Hold, hold);
        QFETCH(bool, storedTucked);
        QFETCH(QString, expected);
        QFETCH(bool, watching);
        ScopedManualScheduler clock;
        ShelfTuckManager manager;
        ShelfManager shelves;
        // Set explicitly because the hot-key row expects the pinned state, and the shared settings
        // could carry another value from elsewhere.
        AppSettings::shared().setHotkeyPinEnabled(true);
        const QRectF screen = DesktopScreens::visibleFrame(QGuiApplication::primaryScreen());
        // The position is copied into the callback and stays at the screen's centre, so no poll
        // finds the pointer moved onto a shelf near the corner.
        manager.setPointer({[p = screen.center()] { return p; }, [] { return false; }});

        QList<QUuid> ids;
        // Declared after the manager, so on an early return from a failed check the windows are
        // destroyed while the manager still exists.
        std::vector<std::unique_ptr<QWidget>> windows;
        for (int i = 0; i < 2; ++i) {
            Shelf shelf = Shelf::create(QStringLiteral("Shelf"), ShelfColorData::fromColor(Qt::blue),
                                        QStringLiteral("tray"));
            // The edge goes into the stored shelf before it is appended. Rows that call the tuck
            // or expanded-frame functions pass an edge instead and leave the stored one unset.
            if (storedTucked)
                shelf.tuckedEdge = TuckEdge::left;
            shelves.appendShelf(shelf);
            windows.push_back(shelfWindow({220, 300}));
            // Away from the pointer.
            windows.back()->move(int(screen.x()) + 10 + 240 * i, int(screen.y()) + 10);
            windows.back()->show();
            manager.registerWindow(shelf.id, windows.back().get());
            ids.append(shelf.id);
        }
        // A separate loop, so that both shelves are registered before either one starts its
        // behaviour. The const view keeps the list from detaching while it is iterated.
        for (const QUuid& id : std::as_const(ids)) {
            switch (hold) {
            case Hold::expandedFrame:
                manager.ensureExpandedFrame(id, TuckEdge::left);
                break;
            case Hold::strip:
                manager.tuck(id, TuckEdge::left, nullptr);
                break;
            case Hold::cursorMonitor:
                manager.installCursorMonitor(id, TuckEdge::right);
                break;
            case Hold::reveal:
                manager.revealTuckedShelf(id, false);
                break;
            case Hold::hotkeyPin:
                manager.revealTuckedShelf(id, true);
                break;
            case Hold::floatingPin:
                manager.floatShelfToCursor(id);
                break;
            case Hold::headerDrag:
                manager.beginHeaderDrag(id);
                break;
            case Hold::rehide:
                manager.rehideAfterHotkeyCycle(id);
                break;
            }
        }
        // The slides end.
        clock->advance(ShelfTuckManager::slideMs + ShelfTuckManager::pointerPollMs);
        for (const QUuid& id : std::as_const(ids)) {
            QCOMPARE(held(manager, id), expected);
            // Checks that an entry exists for each kind of hold, which gives meaning to its
            // absence after unregistering.
            QVERIFY(manager.tuckState(id));
        }
        QCOMPARE(manager.isWatchingPointer(), watching);

        manager.unregisterWindow(ids.at(0));
        QVERIFY(!manager.tuckState(ids.at(0)));
        QCOMPARE(held(manager, ids.at(0)), QString());
        // Comparing the second shelf in full catches a cleanup that clears shared state instead of
        // one shelf's entry.
        QCOMPARE(held(manager, ids.at(1)), expected);
        QCOMPARE(manager.isWatchingPointer(), watching);

        manager.unregisterWindow(ids.at(1));
        QVERIFY(!manager.tuckState(ids.at(1)));
        QVERIFY(!manager.isWatchingPointer());
        // Nothing the manager armed for them is left to run.
        clock->advance(ShelfTuckManager::floatCheckMs);
        // A callback that still fired could create an entry again for a removed id, so absence is
        // checked once more after the clock has moved.
        QVERIFY(!manager.tuckState(ids.at(0)) && !manager.tuckState(ids.at(1)));
    }

    // While a popup holds the pointer no strip hears of it entering: the pointer is watched instead, and
    // the strip under it peeks.
    void aStripPeeksWhileAPopupHoldsThePointer() {
        ScopedManualScheduler clock;
        ShelfTuckManager manager;
        ShelfManager shelves;
        const QRectF screen = DesktopScreens::visibleFrame(QGuiApplication::primaryScreen());
        // Captured by reference below, so assigning to this variable moves the pointer as the
        // manager sees it.
        QPointF pointer = screen.center();
        manager.setPointer({[&pointer] { return pointer; }, [] { return false; }});
        Shelf shelf = Shelf::create(QStringLiteral("Shelf"), ShelfColorData::fromColor(Qt::blue),
                                    QStringLiteral("tray"));
        shelf.tuckedEdge = TuckEdge::left;
        shelves.appendShelf(shelf);
        const auto window = shelfWindow({220, 300});
        window->move(int(screen.x()) + 10, int(screen.y()) + 10);
        window->show();
        manager.registerWindow(shelf.id, window.get());
        manager.tuck(shelf.id, TuckEdge::left, nullptr);
        clock->advance(ShelfTuckManager::slideMs + ShelfTuckManager::pointerPollMs);
        QVERIFY(manager.hasTrackingView(shelf.id));
        // The baseline: a resting strip needs no polling, so the watch seen next can only come
        // from the grab.
        QVERIFY(!manager.isWatchingPointer());

        manager.setPointerGrabbed(true);
        // No time has passed since the grab was reported, so the watch must start within that call
        // and not at some later tick.
        QVERIFY(manager.isWatchingPointer());
        // The window has already become a strip, so its current frame is what the pointer has to
        // hit. One poll interval is then enough for the peek.
        pointer = DesktopScreens::frameOf(window.get()).center();
        clock->advance(ShelfTuckManager::pointerPollMs);
        QVERIFY(manager.isPeeked(shelf.id));

        manager.setPointerGrabbed(false);
        manager.unregisterWindow(shelf.id);
        QVERIFY(!manager.isWatchingPointer());
    }

    // The shelf size sets a minimum width: a 24-wide strip expands to 220 or 260, while a window
    // already 300 wide stays at 300.
    void expandedFrameOfAStrip_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("expectedWidth");
        QTest::newRow("strip, compact") << ShelfSize::compact << 24 << 220.0;
        QTest::newRow("strip, large") << ShelfSize::large << 24 << 260.0;
        QTest::newRow("wide window") << ShelfSize::large << 300 << 300.0;
    }
    void expandedFrameOfAStrip() {
        QFETCH(ShelfSize, size);
        QFETCH(int, width);
        QFETCH(qreal, expectedWidth);
        ShelfTuckManager manager;
        AppSettings::shared().setShelfSize(size);
        const QUuid id = QUuid::createUuid();
        auto window = shelfWindow({width, 200});
        window->move(0, 100);
        manager.registerWindow(id, window.get());

        QVERIFY(!manager.expandedFrame(id));
        manager.ensureExpandedFrame(id, TuckEdge::left);
        const QRectF frame = DesktopScreens::frameOf(window.get());
        // Only the width is replaced. Position and height come from the window as it was when the
        // frame was first recorded.
        QCOMPARE(manager.expandedFrame(id), std::optional(QRectF(frame.x(), frame.y(), expectedWidth, 200)));

        // Only while the shelf has none; unregistering drops it.
        window->resize(500, 200);
        // Recording again now would give a width of 500. The old value must stay, because a shelf
        // that is already tucked would otherwise remember its strip as the expanded size.
        manager.ensureExpandedFrame(id, TuckEdge::left);
        QCOMPARE(manager.expandedFrame(id)->width(), expectedWidth);
        manager.unregisterWindow(id);
        QVERIFY(!manager.expandedFrame(id));
    }

    // Walks through the fallbacks in order, each step breaking the source that answered the step
    // before: stored number, stored name, then the registered window's screen.
    void storedTuckScreen() {
        ShelfTuckManager manager;
        ShelfManager shelves;
        QScreen* only = QGuiApplication::primaryScreen();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                    QStringLiteral("tray"));
        const QUuid id = shelf.id;
        // A failed check inside this lambda returns from the lambda only. The case is marked as
        // failed but carries on with the following steps.
        const auto store = [&] { QVERIFY(shelves.updateShelf(shelf)); };

        // Without a shelf, or untucked: none.
        QVERIFY(!manager.savedTuckScreen(id));
        shelves.appendShelf(shelf);
        shelf.tuckedScreenID = DesktopScreens::displayNumberString(only);
        shelf.tuckedScreenName = only->name();
        store();
        // Number and name are both valid at this point, so the missing edge alone has to suppress
        // the answer.
        QVERIFY(!manager.savedTuckScreen(id));
        QVERIFY(!manager.tuckedEdgeOfShelf(id));

        shelf.tuckedEdge = TuckEdge::right;
        store();
        QCOMPARE(manager.savedTuckScreen(id), only);
        QCOMPARE(manager.tuckedEdgeOfShelf(id), std::optional(TuckEdge::right));
        // A number that no longer exists falls back to the name.
        shelf.tuckedScreenID = QStringLiteral("1");
        store();
        QCOMPARE(manager.savedTuckScreen(id), only);
        shelf.tuckedScreenName = QStringLiteral("gone");
        store();
        QVERIFY(!manager.savedTuckScreen(id));

        // Then the tuck screen of the shelf comes from its window.
        QVERIFY(!manager.tuckScreenOfShelf(id));
        auto window = shelfWindow({220, 300});
        manager.registerWindow(id, window.get());
        QCOMPARE(manager.tuckScreenOfShelf(id), only);
        QCOMPARE(manager.screenForTuck(id, TuckEdge::left), only);
        // A shelf with neither a stored screen nor a window still gets a screen to tuck on.
        QCOMPARE(manager.screenForTuck(QUuid::createUuid(), TuckEdge::left), only);

        // Remembering the same screen again writes nothing.
        manager.rememberTuckScreen(id, only);
        // The stored values were "1" and "gone" before the call, so matching both proves that
        // stale entries are overwritten together.
        QCOMPARE(shelves.shelf(id)->tuckedScreenName, std::optional(only->name()));
        QCOMPARE(shelves.shelf(id)->tuckedScreenID, DesktopScreens::displayNumberString(only));
        bool changed = false;
        // Connected after the first write, so the flag can be set only by the repeated call.
        connect(&shelves, &ShelfManager::shelvesChanged, this, [&] { changed = true; });
        manager.rememberTuckScreen(id, only);
        QVERIFY(!changed);
    }

    // The second call asks for a y 50 below the visible frame and gets the frame's lower edge, so
    // the clamp holds here too.
    void stripOnTheRealScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRectF v = DesktopScreens::visibleFrame(screen);
        QCOMPARE(ShelfTuckManager::stripFrame(screen, TuckEdge::right, v.y() + 10, 100),
                 QRectF(v.right() - 24, v.y() + 10, 24, 100));
        QCOMPARE(ShelfTuckManager::peekedFrame(screen, TuckEdge::left, v.y() - 50, 260, 100),
                 QRectF(v.x(), v.y(), 260, 100));
    }

    // The y of topLeft() is the lower edge in these coordinates. Hence 158: the window's height of
    // 150 plus the gap of 8 below the point, while x moves left by half of 200.
    void placesAWindowAtAPoint() {
        auto window = shelfWindow({200, 150});
        const QRectF v = DesktopScreens::visibleFrame(QGuiApplication::primaryScreen());
        positionWindow(window.get(), v.center());
        QCOMPARE(DesktopScreens::frameOf(window.get()).topLeft(),
                 QPointF(v.center().x() - 100, v.center().y() - 158));
        centerWindowOnMainScreen(window.get());
        QCOMPARE(DesktopScreens::frameOf(window.get()).center(), v.center());
    }
};

// These cases create widgets, so they need the main function that sets up an application object
// with a GUI, unlike the pure geometry tests.
QTEST_MAIN(TestShelfTuckManager)
#include "tst_shelftuckmanager.moc"
