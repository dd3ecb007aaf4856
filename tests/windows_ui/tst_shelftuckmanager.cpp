// The tuck manager's registry and its screen and frame helpers on real (offscreen) windows.
#include "model/ShelfManager.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

Q_DECLARE_METATYPE(ShelfSize)

namespace {
std::unique_ptr<QWidget> shelfWindow(QSize size) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window->resize(size);
    return window;
}
} // namespace

class TestShelfTuckManager final : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QVERIFY(!manager.windowForShelf(QUuid::createUuid()));
    }

    void destroyedWindowIsNeverHandedOut() {
        ShelfTuckManager manager;
        const QUuid id = QUuid::createUuid();
        auto window = shelfWindow({220, 300});
        manager.registerWindow(id, window.get());
        window.reset();
        QVERIFY(!manager.windowForShelf(id));
        QVERIFY(manager.windows().isEmpty());
    }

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
        QCOMPARE(manager.expandedFrame(id), std::optional(QRectF(frame.x(), frame.y(), expectedWidth, 200)));

        // Only while the shelf has none; unregistering drops it.
        window->resize(500, 200);
        manager.ensureExpandedFrame(id, TuckEdge::left);
        QCOMPARE(manager.expandedFrame(id)->width(), expectedWidth);
        manager.unregisterWindow(id);
        QVERIFY(!manager.expandedFrame(id));
    }

    void storedTuckScreen() {
        ShelfTuckManager manager;
        ShelfManager shelves;
        QScreen* only = QGuiApplication::primaryScreen();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                    QStringLiteral("tray"));
        const QUuid id = shelf.id;
        const auto store = [&] { QVERIFY(shelves.updateShelf(shelf)); };

        // Without a shelf, or untucked: none.
        QVERIFY(!manager.savedTuckScreen(id));
        shelves.appendShelf(shelf);
        shelf.tuckedScreenID = DesktopScreens::displayNumberString(only);
        shelf.tuckedScreenName = only->name();
        store();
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
        QCOMPARE(manager.screenForTuck(QUuid::createUuid(), TuckEdge::left), only);

        // Remembering the same screen again writes nothing.
        manager.rememberTuckScreen(id, only);
        QCOMPARE(shelves.shelf(id)->tuckedScreenName, std::optional(only->name()));
        QCOMPARE(shelves.shelf(id)->tuckedScreenID, DesktopScreens::displayNumberString(only));
        bool changed = false;
        connect(&shelves, &ShelfManager::shelvesChanged, this, [&] { changed = true; });
        manager.rememberTuckScreen(id, only);
        QVERIFY(!changed);
    }

    void stripOnTheRealScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRectF v = DesktopScreens::visibleFrame(screen);
        QCOMPARE(ShelfTuckManager::stripFrame(screen, TuckEdge::right, v.y() + 10, 100),
                 QRectF(v.right() - 24, v.y() + 10, 24, 100));
        QCOMPARE(ShelfTuckManager::peekedFrame(screen, TuckEdge::left, v.y() - 50, 260, 100),
                 QRectF(v.x(), v.y(), 260, 100));
    }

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

QTEST_MAIN(TestShelfTuckManager)
#include "tst_shelftuckmanager.moc"
