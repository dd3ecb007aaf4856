// A frameless window placed at a point on a real X server: what the server reports for the window's
// frame must be where the placement put it.
#include "X11Probe.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "windows/ShelfGeometry.h"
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
};

QTEST_MAIN(TestWindowPlacementX11)
#include "tst_windowplacement_x11.moc"
