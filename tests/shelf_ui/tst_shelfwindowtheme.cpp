// The shelf window's frame by theme as tables: scheme, corners, fill, border, shadow and tint; the
// border's blink and drop-target states; the outline, also collapsed against either screen edge.
#include "platform/SystemColors.h"
#include "shelf_ui/ShelfWindowTheme.h"

#include <QGuiApplication>
#include <QTest>

using Scheme = ShelfWindowTheme::ColorScheme;
// Checks the look-up functions of ShelfWindowTheme against tables and against each other, without
// showing a window. A slot ending in _data fills rows, and QtTest then runs the slot of the same
// name once per row, which fetches its columns by name, so a column's name and type must agree in
// both places. The enums and the optional edge are declared as metatypes so that they can be
// columns. Expected colours written as fractions pass through one 8-bit text form before they are
// compared, so finer rounding does not count.
Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(ShelfWindowTheme::ColorScheme)
Q_DECLARE_METATYPE(std::optional<TuckEdge>)

namespace {
QColor srgb(double r, double g, double b, double opacity = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

// Colours as 8-bit components: what reaches the screen.
QString rgba(const QColor& c) {
    // The text shows both colours in full when a comparison fails. Alpha is part of it, so a right
    // hue at a wrong opacity still counts as a difference.
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

class TestShelfWindowTheme final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesByTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<bool>("systemIsDark");
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("material");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("shadow");
        QTest::addColumn<qreal>("shadowRadius");
        QTest::addColumn<QColor>("tint");

        const QColor black18(0, 0, 0, 46);
        const QColor violet = srgb(0.55, 0.40, 0.95);
        // The colour comes in by value, so one base such as violet can serve a row at 0.35, 0.25
        // and 0.04 without the uses changing each other.
        const auto at = [](QColor c, double opacity) {
            c.setAlphaF(float(opacity));
            return c;
        };
        // A material's fill is checked for translucency only; its tint is ours.
        QTest::newRow("system, light desktop")
            << AppTheme::system << false << Scheme::system << 14.0 << true << QColor() << at(Qt::black, 0.08)
            << black18 << 12.0 << at(SystemColors::accent(false), 0.04);
        // The desktop flag turns the border white and picks the dark accent for the tint, but the
        // scheme stays system and the shadow radius stays 12. The dark theme chosen outright has
        // 16, so this row is not simply a copy of that one.
        QTest::newRow("system, dark desktop")
            << AppTheme::system << true << Scheme::system << 14.0 << true << QColor() << at(Qt::white, 0.08)
            << black18 << 12.0 << at(SystemColors::accent(true), 0.04);
        QTest::newRow("light on a dark desktop")
            << AppTheme::light << true << Scheme::light << 14.0 << true << QColor() << at(Qt::black, 0.08)
            << black18 << 12.0 << at(SystemColors::accent(false), 0.04);
        QTest::newRow("dark") << AppTheme::dark << false << Scheme::dark << 14.0 << true << QColor()
                              << at(Qt::white, 0.08) << black18 << 16.0
                              << at(SystemColors::accent(true), 0.04);
        QTest::newRow("onyx") << AppTheme::onyx << false << Scheme::dark << 14.0 << false
                              << srgb(0.06, 0.06, 0.08) << at(violet, 0.35) << at(violet, 0.25) << 16.0
                              << at(violet, 0.04);
        QTest::newRow("retro on a dark desktop")
            << AppTheme::retro << true << Scheme::light << 0.0 << false << srgb(0.784, 0.773, 0.737)
            << srgb(0.533, 0.533, 0.533) << srgb(0.251, 0.251, 0.251, 0.18) << 8.0 << srgb(0, 0, 0.6, 0.04);
    }
    void valuesByTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, systemIsDark);
        const ShelfWindowTheme look = ShelfWindowTheme::forTheme(theme, systemIsDark);
        QTEST(look.colorScheme, "scheme");
        QTEST(look.windowCornerRadius, "radius");
        QTEST(look.fillIsMaterial, "material");
        QFETCH(QColor, fill);
        // The rows with a material leave the fill column as an invalid QColor, which must not be
        // compared. For them the alpha has to lie strictly between 0 and 255: neither absent nor
        // opaque.
        if (look.fillIsMaterial)
            QVERIFY(look.fill.alpha() > 0 && look.fill.alpha() < 255);
        else
            QCOMPARE(rgba(look.fill), rgba(fill));
        QFETCH(QColor, border);
        QCOMPARE(rgba(look.borderAtRest), rgba(border));
        QFETCH(QColor, shadow);
        QCOMPARE(rgba(look.shadowColor), rgba(shadow));
        QTEST(look.shadowRadius, "shadowRadius");
        QFETCH(QColor, tint);
        QCOMPARE(rgba(look.customizerTint), rgba(tint));
    }

    void materialFollowsTheScheme() {
        // The system theme on a dark desktop fills like the dark theme, on a light one like light.
        QCOMPARE(ShelfWindowTheme::forTheme(AppTheme::system, true).fill,
                 ShelfWindowTheme::forTheme(AppTheme::dark, false).fill);
        QCOMPARE(ShelfWindowTheme::forTheme(AppTheme::system, false).fill,
                 ShelfWindowTheme::forTheme(AppTheme::light, true).fill);
        // The equalities above would also hold if the dark and light fills were swapped or were
        // one and the same colour. These two bounds tie each fill to its own end of the lightness
        // scale.
        QVERIFY(ShelfWindowTheme::forTheme(AppTheme::dark, false).fill.lightness() < 100);
        QVERIFY(ShelfWindowTheme::forTheme(AppTheme::light, false).fill.lightness() > 200);
    }

    void accentColors() {
        QCOMPARE(rgba(ShelfWindowTheme::accentColor(AppTheme::onyx, false)), rgba(srgb(0.55, 0.40, 0.95)));
        QCOMPARE(rgba(ShelfWindowTheme::accentColor(AppTheme::retro, true)), rgba(srgb(0, 0, 0.6)));
        // The desktop flag counts for the system theme alone. Light asks for the light accent
        // although the flag says dark, and dark asks for the dark accent although the flag says
        // light.
        QCOMPARE(ShelfWindowTheme::accentColor(AppTheme::system, true), SystemColors::accent(true));
        QCOMPARE(ShelfWindowTheme::accentColor(AppTheme::light, true), SystemColors::accent(false));
        QCOMPARE(ShelfWindowTheme::accentColor(AppTheme::dark, false), SystemColors::accent(true));
    }

    // A blink takes precedence over a drag: the rows for phases 1 and 2 expect the same values
    // whether or not the window is targeted. Only in phase 0 does the drag decide. Of the shelf
    // colour's alpha of 204, the glow keeps 0.6 (122), the soft blink 0.75 (153) and the drag 0.7
    // (143).
    void borderStates_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("targeted");
        QTest::addColumn<QString>("color");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("glow");
        QTest::addColumn<qreal>("glowRadius");
        // Shelf colour (200, 100, 0) at 80 %; the rest colour grey at 50 %.
        QTest::newRow("strong blink") << 1 << false << "200,100,0,204" << 5.0 << "200,100,0,122" << 10.0;
        QTest::newRow("strong blink over a drag")
            << 1 << true << "200,100,0,204" << 5.0 << "200,100,0,122" << 10.0;
        QTest::newRow("soft blink") << 2 << false << "200,100,0,153" << 3.0 << "200,100,0,122" << 4.0;
        QTest::newRow("soft blink over a drag")
            << 2 << true << "200,100,0,153" << 3.0 << "200,100,0,122" << 4.0;
        QTest::newRow("drag") << 0 << true << "200,100,0,143" << 1.0 << "0,0,0,0" << 4.0;
        QTest::newRow("rest") << 0 << false << "128,128,128,128" << 1.0 << "0,0,0,0" << 4.0;
    }
    void borderStates() {
        QFETCH(int, phase);
        QFETCH(bool, targeted);
        const ShelfWindowTheme::Border border =
            ShelfWindowTheme::border(phase, targeted, QColor(200, 100, 0, 204), QColor(128, 128, 128, 128));
        QTEST(rgba(border.color), "color");
        QTEST(border.lineWidth, "width");
        QTEST(rgba(border.glowColor), "glow");
        QTEST(border.glowRadius, "glowRadius");
    }

    void outline_data() {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<std::optional<TuckEdge>>("edge");
        QTest::addColumn<QRectF>("rect");
        // Corners top-left, top-right, bottom-left, bottom-right: rounded (cut) or square (filled).
        QTest::addColumn<QList<bool>>("rounded");
        QTest::newRow("floating") << 14.0 << std::optional<TuckEdge>() << QRectF(0, 0, 220, 140)
                                  << QList<bool>{true, true, true, true};
        QTest::newRow("retro floating") << 0.0 << std::optional<TuckEdge>() << QRectF(0, 0, 220, 140)
                                        << QList<bool>{false, false, false, false};
        QTest::newRow("strip at the left edge")
            << 14.0 << std::optional<TuckEdge>(TuckEdge::left) << QRectF(0, 0, 24, 116)
            << QList<bool>{false, true, false, true};
        QTest::newRow("strip at the right edge")
            << 14.0 << std::optional<TuckEdge>(TuckEdge::right) << QRectF(0, 0, 24, 116)
            << QList<bool>{true, false, true, false};
        QTest::newRow("retro strip") << 0.0 << std::optional<TuckEdge>(TuckEdge::right)
                                     << QRectF(0, 0, 24, 116) << QList<bool>{false, false, false, false};
    }
    void outline() {
        QFETCH(qreal, radius);
        QFETCH(std::optional<TuckEdge>, edge);
        QFETCH(QRectF, rect);
        QFETCH(QList<bool>, rounded);
        // Each probe sits one unit inside its corner on both axes. With radius 14 the arc's centre
        // is 13 units further in each way, about 18.4 away from the probe, so a rounded corner
        // leaves the probe outside the path. A square corner contains it.
        const QPainterPath shape = ShelfWindowTheme::windowShape(rect, radius, edge);
        const QList<QPointF> corners{rect.topLeft() + QPointF(1, 1), rect.topRight() + QPointF(-1, 1),
                                     rect.bottomLeft() + QPointF(1, -1),
                                     rect.bottomRight() + QPointF(-1, -1)};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(!shape.contains(corners.at(i)), rounded.at(i));
        QVERIFY(shape.contains(rect.center()));
        // Rounding may only cut corners off. The path still has to touch all four sides of the
        // rectangle it was given, strip or not.
        QCOMPARE(shape.boundingRect(), rect);
    }
};

QTEST_MAIN(TestShelfWindowTheme)
#include "tst_shelfwindowtheme.moc"
