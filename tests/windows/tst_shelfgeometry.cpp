// The frame arithmetic of shelf windows, in the program's screen coordinates (origin bottom left, y
// up), and the same placements stated in Qt's coordinates through the conversion.
#include "platform/ScreenSpace.h"
#include "windows/ShelfGeometry.h"

#include <QTest>

using ScreenSpace::Screen;
using ShelfGeometry::ScreenList;

// Checks pure rectangle arithmetic from tables of rows, without opening a window. Screens go in as
// a list and come back as an index into it, with -1 for none. The early cases stay in coordinates
// whose y grows upward, and the later ones convert from Qt's coordinates and back, ending with a
// full placement from pointer to window corner. The types declared here as metatypes need that so
// they can be stored in test table columns.
Q_DECLARE_METATYPE(TuckEdge)
Q_DECLARE_METATYPE(ScreenList)
Q_DECLARE_METATYPE(Screen)

namespace {
// Rectangles hold the lower left corner in x and y. With y pointing up, QRectF's bottom() is
// therefore the upper edge of a screen, and top() the lower one. Screens made without a number
// carry nullopt, which is how the unnumbered cases are built.
Screen screen(QRectF frame, QRectF visible, std::optional<QString> number = std::nullopt, QString name = {}) {
    return {frame, visible, std::move(number), std::move(name)};
}

// A 1920 x 1080 primary screen with a 25-point bar at its top, and a smaller screen to its right.
const Screen primary =
    screen({0, 0, 1920, 1080}, {0, 0, 1920, 1055}, QStringLiteral("1"), QStringLiteral("Built-in"));
// Starts at x 1920, exactly where the primary ends, so the two share a seam that the boundary rows
// below probe.
const Screen right =
    screen({1920, 0, 1440, 900}, {1920, 0, 1440, 875}, QStringLiteral("2"), QStringLiteral("DELL"));
// Three screens stacked on one right edge.
const ScreenList stacked{screen({0, 0, 1000, 500}, {0, 0, 1000, 500}),
                         screen({0, 500, 1000, 500}, {0, 500, 1000, 500}),
                         screen({0, 1000, 1000, 500}, {0, 1000, 1000, 500})};
} // namespace

class TestShelfGeometry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The lower edge may range from 0 to 1055 minus the height. At 900 with height 300 the upper
    // edge would be 1200, so y drops to 755. A height of 1200 leaves no valid range, and the
    // bottom limit wins with 0.
    void verticalClamp_data() {
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("inside") << 500.0 << 300.0 << 500.0;
        QTest::newRow("below the bottom") << -50.0 << 300.0 << 0.0;
        QTest::newRow("above the top") << 900.0 << 300.0 << 755.0;
        QTest::newRow("taller than the screen") << 400.0 << 1200.0 << 0.0;
    }
    void verticalClamp() {
        QFETCH(qreal, y);
        QFETCH(qreal, h);
        QFETCH(qreal, expected);
        QCOMPARE(ShelfGeometry::verticalClamp(y, h, primary.visibleFrame), expected);
    }

    // Both frames touch the tucked edge and differ in width: on the right the strip starts at 1920
    // - 24 = 1896 and the peeked frame at 1920 - 220 = 1700. They share the vertical clamp, so a y
    // of 900 with height 400 becomes 1055 - 400 = 655 for both, and the shelf does not jump when
    // it peeks.
    void stripAndPeekedFrames_data() {
        QTest::addColumn<TuckEdge>("edge");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<QRectF>("strip");
        QTest::addColumn<QRectF>("peeked");
        QTest::newRow("right") << TuckEdge::right << 300.0 << QRectF(1896, 300, 24, 400)
                               << QRectF(1700, 300, 220, 400);
        QTest::newRow("left") << TuckEdge::left << 300.0 << QRectF(0, 300, 24, 400)
                              << QRectF(0, 300, 220, 400);
        QTest::newRow("clamped") << TuckEdge::right << 900.0 << QRectF(1896, 655, 24, 400)
                                 << QRectF(1700, 655, 220, 400);
    }
    void stripAndPeekedFrames() {
        QFETCH(TuckEdge, edge);
        QFETCH(qreal, y);
        QFETCH(QRectF, strip);
        QFETCH(QRectF, peeked);
        QCOMPARE(ShelfGeometry::stripFrame(primary.visibleFrame, edge, y, 400), strip);
        QCOMPARE(ShelfGeometry::peekedFrame(primary.visibleFrame, edge, y, 220, 400), peeked);
    }

    void bestTuckScreen_data() {
        QTest::addColumn<ScreenList>("screens");
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<TuckEdge>("edge");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("expected");
        const ScreenList two{primary, right};
        // Overlap outranks the window's own screen: the own index is 1, but the window lies wholly
        // on screen 0.
        QTest::newRow("inside one screen") << two << QRectF(100, 100, 200, 300) << TuckEdge::right << 1 << 0;
        QTest::newRow("mostly on the second")
            << two << QRectF(1900, 100, 200, 300) << TuckEdge::left << 0 << 1;
        // With no overlap, the distance between matching edges decides. The right edges lie at
        // 1920 and 3360, and the window is beyond both, so the second screen is nearer.
        QTest::newRow("outside every screen: nearest right edge")
            << two << QRectF(4000, 100, 200, 300) << TuckEdge::right << -1 << 1;
        QTest::newRow("outside every screen: nearest left edge")
            << two << QRectF(-600, 100, 200, 300) << TuckEdge::left << -1 << 0;
        // The window spans x 1820 to 2020, giving 100 points to each screen. The own index settles
        // the tie, and the next row swaps it to show that list order does not.
        QTest::newRow("split in half: the window's own screen")
            << two << QRectF(1820, 100, 200, 300) << TuckEdge::right << 1 << 1;
        QTest::newRow("split in half, other own screen")
            << two << QRectF(1820, 100, 200, 300) << TuckEdge::right << 0 << 0;
        QTest::newRow("equal edges, no overlap: the earlier stays")
            << stacked << QRectF(1200, 100, 200, 200) << TuckEdge::right << -1 << 0;
        // The window covers y 250 to 750, so screens 0 and 1 each hold a 100 by 250 piece and
        // screen 2 holds nothing. With no own screen the expected answer is 2, while the next row
        // names screen 1 as the own screen and gets it.
        QTest::newRow("equal edges, tied overlap: the smaller overlap wins")
            << stacked << QRectF(900, 250, 200, 500) << TuckEdge::right << -1 << 2;
        QTest::newRow("tied overlap on the own screen")
            << stacked << QRectF(900, 250, 200, 500) << TuckEdge::right << 1 << 1;
        QTest::newRow("no screens") << ScreenList() << QRectF(0, 0, 10, 10) << TuckEdge::left << -1 << -1;
    }
    void bestTuckScreen() {
        QFETCH(ScreenList, screens);
        QFETCH(QRectF, window);
        QFETCH(TuckEdge, edge);
        QFETCH(int, own);
        QFETCH(int, expected);
        // The last argument stays 0 in these rows, and the empty list still has to give -1 rather
        // than that index.
        QCOMPARE(ShelfGeometry::bestTuckScreen(screens, window, edge, own, 0), expected);
    }

    // The rows follow the order of the fallbacks: own screen, screen under the centre, largest
    // overlap, main screen, first screen. Each row disables the earlier ones, with -1 standing for
    // no own or no main screen.
    void screenOfWindow_data() {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("expected");
        QTest::newRow("own screen first") << QRectF(100, 100, 200, 200) << 1 << 0 << 1;
        QTest::newRow("centre") << QRectF(1900, 100, 200, 200) << -1 << 0 << 1;
        // The centre is at 1820 + 100 = 1920. A screen includes its left edge but not its right
        // one, so a point on the seam belongs to one screen only.
        QTest::newRow("centre on the seam belongs to the right")
            << QRectF(1820, 100, 200, 200) << -1 << 0 << 1;
        // The centre (1100, 1100) is above the primary's upper edge at 1080, yet the window's
        // lower part still overlaps that screen. Overlap therefore beats the main index, which is
        // 1 here.
        QTest::newRow("centre off screen: largest overlap") << QRectF(1000, 1000, 200, 200) << -1 << 1 << 0;
        QTest::newRow("nowhere: main screen") << QRectF(9000, 9000, 200, 200) << -1 << 1 << 1;
        QTest::newRow("nowhere, no main: first") << QRectF(9000, 9000, 200, 200) << -1 << -1 << 0;
    }
    void screenOfWindow() {
        QFETCH(QRectF, window);
        QFETCH(int, own);
        QFETCH(int, main);
        QFETCH(int, expected);
        QCOMPARE(ShelfGeometry::screenOfWindow({primary, right}, window, own, main), expected);
    }

    void savedTuckScreen_data() {
        QTest::addColumn<bool>("tucked");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        // Number and name point at different screens on purpose: the number picks index 1 although
        // the name belongs to index 0.
        QTest::newRow("by number") << true << "2"
                                   << "Built-in" << 1;
        QTest::newRow("number gone, name matches") << true << "77"
                                                   << "DELL" << 1;
        QTest::newRow("neither") << true << "77"
                                 << "Projector" << -1;
        QTest::newRow("no number, no name") << true << QString() << QString() << -1;
        // Both number and name match a screen here, so only the absent edge can produce -1.
        QTest::newRow("not tucked") << false << "2"
                                    << "DELL" << -1;
    }
    void savedTuckScreen() {
        QFETCH(bool, tucked);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(int, expected);
        // Tests for null, not for empty, so a default-constructed string in a row becomes an
        // absent value.
        const auto optional = [](const QString& s) { return s.isNull() ? std::nullopt : std::optional(s); };
        QCOMPARE(ShelfGeometry::savedTuckScreen({primary, right},
                                                tucked ? std::optional(TuckEdge::left) : std::nullopt,
                                                optional(number), optional(name)),
                 expected);
    }

    // The width becomes the larger of the frame's own and the shelf width, while x stays as given.
    // A strip at 1896 widened to 220 thus reaches past the screen's right edge, and the result is
    // not moved back horizontally.
    void expandedFrameOnScreen_data() {
        QTest::addColumn<Screen>("from");
        QTest::addColumn<Screen>("to");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<qreal>("shelfWidth");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("strip, compact")
            << primary << primary << QRectF(1896, 300, 24, 400) << 220.0 << QRectF(1896, 300, 220, 400);
        QTest::newRow("strip, large")
            << primary << primary << QRectF(1896, 300, 24, 400) << 260.0 << QRectF(1896, 300, 260, 400);
        QTest::newRow("wider window keeps its width")
            << primary << primary << QRectF(100, 300, 300, 400) << 220.0 << QRectF(100, 300, 300, 400);
        QTest::newRow("narrower window takes the shelf width")
            << primary << primary << QRectF(100, 300, 200, 400) << 220.0 << QRectF(100, 300, 220, 400);
        // The height is kept as a share of the visible frame: 527.5 / 1055 is one half, and half
        // of 875 is 437.5.
        QTest::newRow("to another screen keeps the relative height")
            << primary << right << QRectF(100, 527.5, 220, 200) << 220.0 << QRectF(100, 437.5, 220, 200);
        // Treated as one screen, y stays 10 and is then clamped up to 50. Scaling between two
        // screens would give 50 + 0.1 * 50 = 55, so the expected 50 shows that equal frames count
        // as identity when numbers are absent.
        QTest::newRow("same frames without numbers are one screen")
            << screen({0, 0, 100, 100}, {0, 0, 100, 100}) << screen({0, 0, 100, 100}, {0, 50, 100, 50})
            << QRectF(0, 10, 24, 20) << 220.0 << QRectF(0, 50, 220, 20);
    }
    void expandedFrameOnScreen() {
        QFETCH(Screen, from);
        QFETCH(Screen, to);
        QFETCH(QRectF, frame);
        QFETCH(qreal, shelfWidth);
        QFETCH(QRectF, expected);
        QCOMPARE(ShelfGeometry::expandedFrameOnScreen(from, to, frame, shelfWidth), expected);
    }

    // The window hangs 8 below the point and is centred on it: x is 960 - 100 = 860 and y is 540 -
    // 8 - 150 = 382. A margin of 4 is kept to the visible frame, so x is limited to between 4 and
    // 1920 - 200 - 4 = 1716.
    void positionedOrigin_data() {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("expected");
        const QRectF v = primary.visibleFrame;
        QTest::newRow("below the point, centred")
            << v << QPointF(960, 540) << QSizeF(200, 150) << QPointF(860, 382);
        QTest::newRow("near the left edge") << v << QPointF(50, 540) << QSizeF(200, 150) << QPointF(4, 382);
        QTest::newRow("near the right edge")
            << v << QPointF(1900, 540) << QSizeF(200, 150) << QPointF(1716, 382);
        // Below the point y would be 100 - 158 = -58, so the window flips to 8 above it, at 108.
        QTest::newRow("near the bottom: above the point")
            << v << QPointF(960, 100) << QSizeF(200, 150) << QPointF(860, 108);
        // The point minus 158 gives 917, but the highest permitted origin is 1055 - 150 - 4 = 901.
        QTest::newRow("above the top: 4 below it")
            << v << QPointF(960, 1075) << QSizeF(200, 150) << QPointF(860, 901);
        // The right limit becomes 1920 - 2000 - 4 = -84, below the left limit. The left margin
        // wins, so the window's start stays visible.
        QTest::newRow("wider than the screen")
            << v << QPointF(960, 540) << QSizeF(2000, 150) << QPointF(4, 382);
        // Flipping above the point gives 10 + 8 = 18, still under the visible bottom at 40, so the
        // margin raises it to 44.
        QTest::newRow("below the visible frame: 4 above its bottom")
            << QRectF(0, 40, 1920, 1015) << QPointF(960, 10) << QSizeF(200, 150) << QPointF(860, 44);
    }
    void positionedOrigin() {
        QFETCH(QRectF, visible);
        QFETCH(QPointF, point);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, expected);
        QCOMPARE(ShelfGeometry::positionedOrigin(visible, point, size), expected);
    }

    // A point outside all screens falls back to the main index, then to 0 when there is no main
    // screen, and to -1 only for an empty list. Centring uses the visible frame and does not
    // round: (1055 - 150) / 2 stays 452.5.
    void placementScreenAndCentre() {
        const ScreenList two{primary, right};
        QCOMPARE(ShelfGeometry::placementScreen(two, {2000, 100}, 0), 1);
        QCOMPARE(ShelfGeometry::placementScreen(two, {1920, 100}, 0), 1);
        QCOMPARE(ShelfGeometry::placementScreen(two, {-50, -50}, 1), 1);
        QCOMPARE(ShelfGeometry::placementScreen(two, {-50, -50}, -1), 0);
        QCOMPARE(ShelfGeometry::placementScreen({}, {0, 0}, -1), -1);
        QCOMPARE(ShelfGeometry::centeredOrigin(primary.visibleFrame, {200, 150}), QPointF(860, 452.5));
    }

    // The program's origin is the primary screen's lower left corner, so x loses the primary's
    // left and y is measured up from its lower edge. In the first row 1080 - (80 + 150) = 850. For
    // the moved primary, 0 - 1280 gives x -1280 and 1080 - (200 + 1024) gives y -144.
    void conversion_data() {
        QTest::addColumn<QRectF>("primaryQt");
        QTest::addColumn<QRectF>("qt");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("primary at the origin")
            << QRectF(0, 0, 1920, 1080) << QRectF(100, 80, 200, 150) << QRectF(100, 850, 200, 150);
        QTest::newRow("the primary screen itself")
            << QRectF(0, 0, 1920, 1080) << QRectF(0, 0, 1920, 1080) << QRectF(0, 0, 1920, 1080);
        QTest::newRow("screen left of a moved primary")
            << QRectF(1280, 0, 1920, 1080) << QRectF(0, 200, 1280, 1024) << QRectF(-1280, -144, 1280, 1024);
        QTest::newRow("screen above the primary")
            << QRectF(0, 1080, 1920, 1080) << QRectF(0, 0, 1920, 1080) << QRectF(0, 1080, 1920, 1080);
    }
    void conversion() {
        QFETCH(QRectF, primaryQt);
        QFETCH(QRectF, qt);
        QFETCH(QRectF, expected);
        QCOMPARE(ScreenSpace::rectFromQt(qt, primaryQt), expected);
        QCOMPARE(ScreenSpace::rectToQt(expected, primaryQt), qt);
        // The upper left corner in Qt is matched with bottom() of the converted rectangle, because
        // that is its upper edge once y points up. Using y() would be wrong by the full height.
        QCOMPARE(ScreenSpace::pointFromQt(qt.topLeft(), primaryQt), QPointF(expected.x(), expected.bottom()));
        QCOMPARE(ScreenSpace::pointToQt(QPointF(expected.x(), expected.bottom()), primaryQt), qt.topLeft());
    }

    // positionWindow(at:) stated in Qt's coordinates: screens, pointer and window as Qt gives them.
    void placementInQtCoordinates_data() {
        QTest::addColumn<QPointF>("pointQt");
        QTest::addColumn<QPointF>("expectedTopLeftQt");
        QTest::newRow("top edge 8 below the pointer") << QPointF(960, 300) << QPointF(860, 308);
        // The pointer is at 40 in the program's coordinates, with no room below it, so the
        // window's lower edge goes to 48. Its upper edge is then 198, which is 1080 - 198 = 882 in
        // Qt.
        QTest::newRow("near the panel: bottom edge 8 above the pointer")
            << QPointF(960, 1040) << QPointF(860, 882);
        QTest::newRow("on the panel: 4 above it") << QPointF(960, 1070) << QPointF(860, 894);
        QTest::newRow("at the top of the screen") << QPointF(960, 2) << QPointF(860, 10);
        QTest::newRow("on the left screen") << QPointF(-640, 500) << QPointF(-740, 508);
        // The left screen ends at 1024 in Qt, so a pointer at 1050 lies on no screen and index 0
        // is used. Centring would give x -740, which the main screen's left margin raises to 4.
        QTest::newRow("below the left screen: the main screen") << QPointF(-640, 1050) << QPointF(4, 892);
    }
    void placementInQtCoordinates() {
        QFETCH(QPointF, pointQt);
        QFETCH(QPointF, expectedTopLeftQt);
        // A primary screen with a 32-pixel panel at its bottom, and a shorter screen to its left.
        const QRectF primaryQt(0, 0, 1920, 1080);
        const ScreenList screens{
            ScreenSpace::screenFromQt(primaryQt, {0, 0, 1920, 1048}, "DP-1", "A1", primaryQt),
            ScreenSpace::screenFromQt({-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, "DP-2", "B2",
                                      primaryQt)};
        const QSizeF size(200, 150);
        const QPointF point = ScreenSpace::pointFromQt(pointQt, primaryQt);
        const int index = ShelfGeometry::placementScreen(screens, point, 0);
        const QPointF origin = ShelfGeometry::positionedOrigin(screens.at(index).visibleFrame, point, size);
        // The origin is a lower left corner, so it must be joined with the size before converting.
        // Converting the point alone would yield the window's lower edge in Qt.
        QCOMPARE(ScreenSpace::rectToQt({origin, size}, primaryQt).topLeft(), expectedTopLeftQt);
    }

    void screenNumbersAreStable() {
        // A fixed value: the number is stored with tucked shelves and must not change between runs.
        QCOMPARE(ScreenSpace::numberString("HDMI-1", "ABC123"), QStringLiteral("645860125"));
        // Two monitors that differ only in the last character of the second string must still get
        // different numbers.
        QVERIFY(ScreenSpace::numberString("HDMI-1", "ABC124") !=
                ScreenSpace::numberString("HDMI-1", "ABC123"));
        const Screen s =
            ScreenSpace::screenFromQt({0, 0, 10, 10}, {0, 0, 10, 10}, "HDMI-1", "ABC123", {0, 0, 10, 10});
        QCOMPARE(s.numberString, std::optional<QString>(QStringLiteral("645860125")));
        QCOMPARE(s.name, QStringLiteral("HDMI-1"));
    }
};

QTEST_GUILESS_MAIN(TestShelfGeometry)
#include "tst_shelfgeometry.moc"
