// A frameless window placed at a point on a real X server: what the server reports for the window's
// frame must be where the placement put it. And which of two overlapping shelf windows is in front
// after the user clicked one of them.
#include "X11Probe.h"
#include "model/ShelfManager.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "windows/ShelfGeometry.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

class TestWindowPlacementX11 final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framelessWindowStandsWherePlaced_data() {
        QTest::addColumn<QPointF>("pointQt");
        QTest::newRow("middle") << QPointF(960, 400);
        QTest::newRow("near the bottom") << QPointF(300, 1060);
        QTest::newRow("near the top right") << QPointF(1915, 3);
    }
    void framelessWindowStandsWherePlaced() {
        QFETCH(QPointF, pointQt);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry(), QRect(0, 0, 1920, 1080));

        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.resize(240, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QPointF point = ScreenSpace::pointFromQt(pointQt, DesktopScreens::primaryGeometry());
        positionWindow(&window, point);
        const QRectF visible = DesktopScreens::visibleFrame(screen);
        const QPointF origin = ShelfGeometry::positionedOrigin(visible, point, {240, 160});
        // The server's frame, turned into our coordinates by hand: bottom edge measured from the
        // bottom of the 1080-pixel screen.
        const QRect expectedQt(qRound(origin.x()), qRound(1080 - origin.y() - 160), 240, 160);
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::frame(window.winId()), expectedQt, 5000);

        const QRect frame = X11Probe::frame(window.winId());
        QVERIFY(frame.left() >= visible.left() + 4 && frame.right() + 1 <= visible.right() - 4);
        const qreal bottomInOurs = 1080 - (frame.top() + frame.height());
        QVERIFY(bottomInOurs >= visible.top() + 4);
        QVERIFY(bottomInOurs + 160 <= visible.bottom() - 4);
        QCOMPARE(DesktopScreens::frameOf(&window), QRectF(origin, QSizeF(240, 160)));
    }

    void centredOnTheMainScreen() {
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        centerWindowOnMainScreen(&window);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect expected(available.x() + (available.width() - 300) / 2,
                             available.y() + (available.height() - 200) / 2, 300, 200);
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::frame(window.winId()), expected, 5000);
    }

    // The shelf registered last was brought forward by the program; the user then clicked the other one
    // to the front. Under the pointer where they overlap, the hot keys act on the one the user sees.
    void hotKeyTargetIsTheShelfClickedToTheFront() {
        ShelfManager shelves;
        ShelfTuckManager tuck;
        QList<QUuid> ids;
        std::vector<std::unique_ptr<QWidget>> windows;
        for (const QPoint at : {QPoint(400, 300), QPoint(560, 380)}) {
            const Shelf shelf = Shelf::create(QStringLiteral("Shelf"), ShelfColorData::fromColor(Qt::blue),
                                              QStringLiteral("tray"));
            shelves.appendShelf(shelf);
            ids.append(shelf.id);
            windows.push_back(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                                     Qt::WindowStaysOnTopHint));
            QWidget* window = windows.back().get();
            window->setGeometry(QRect(at, QSize(300, 200)));
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            tuck.registerWindow(shelf.id, window);
        }
        const auto stacksAbove = [](const QWidget* upper, const QWidget* lower) {
            const QList<WId> stacking = X11Probe::rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
            const qsizetype lowerAt = stacking.indexOf(lower->winId());
            return lowerAt >= 0 && stacking.indexOf(upper->winId()) > lowerAt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stacksAbove(windows[1].get(), windows[0].get()), 5000);
        const QPoint overlap(620, 440);
        X11Probe::pointerTo(overlap);
        QTRY_COMPARE_WITH_TIMEOUT(tuck.targetShelfForHotkey(), std::optional(ids[1]), 5000);

        X11Probe::pointerTo(QPoint(420, 320));
        X11Probe::run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(stacksAbove(windows[0].get(), windows[1].get()), 5000);
        X11Probe::pointerTo(overlap);
        QTRY_COMPARE_WITH_TIMEOUT(
            DesktopScreens::cursorPosition(),
            ScreenSpace::pointFromQt(QPointF(overlap), DesktopScreens::primaryGeometry()), 5000);
        QCOMPARE(tuck.targetShelfForHotkey(), std::optional(ids[0]));
    }
};

QTEST_MAIN(TestWindowPlacementX11)
#include "tst_windowplacement_x11.moc"
