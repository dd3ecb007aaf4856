/*
 * Works out a shelf window's colours, measures and outline from the arguments, keeping nothing
 * between calls. forTheme builds the whole look: two themes bring fixed colours, the other three
 * share one recipe that first settles on light or dark. border picks the frame for the current
 * highlight phase or drag, and mix blends two such frames. windowShape turns a rectangle and a
 * corner radius into the path to fill or stroke.
 */
#include "shelf_ui/ShelfWindowTheme.h"

#include "platform/SystemColors.h"

namespace {
QColor srgb(double r, double g, double b, double opacity = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.6 ends at 0.3.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

const QColor onyxViolet = srgb(0.55, 0.40, 0.95);
const QColor retroBlue = srgb(0, 0, 0.6);

QColor material(bool dark) {
    // Alpha 208 of 255 is about 82 percent, so either tint lets some of what is behind it through.
    return dark ? QColor(38, 38, 42, 208) : QColor(246, 246, 248, 208);
}
} // namespace

bool ShelfWindowTheme::isDark(ColorScheme scheme, bool systemIsDark) {
    return scheme == ColorScheme::system ? systemIsDark : scheme == ColorScheme::dark;
}

QColor ShelfWindowTheme::accentColor(AppTheme theme, bool systemIsDark) {
    switch (theme) {
    case AppTheme::onyx:
        return onyxViolet;
    case AppTheme::retro:
        return retroBlue;
    default:
        // Going through the theme's scheme gives the light theme the light accent even on a dark
        // desktop; only a scheme of `system` follows systemIsDark.
        return SystemColors::accent(isDark(forTheme(theme, systemIsDark).colorScheme, systemIsDark));
    }
}

ShelfWindowTheme ShelfWindowTheme::forTheme(AppTheme theme, bool systemIsDark) {
    switch (theme) {
    case AppTheme::onyx:
        return {ColorScheme::dark,
                14,
                false,
                srgb(0.06, 0.06, 0.08),
                withOpacity(onyxViolet, 0.35),
                withOpacity(onyxViolet, 0.25),
                16,
                withOpacity(onyxViolet, 0.04)};
    case AppTheme::retro:
        return {ColorScheme::light,
                0,
                false,
                srgb(0.784, 0.773, 0.737),
                srgb(0.533, 0.533, 0.533),
                srgb(0.251, 0.251, 0.251, 0.18),
                8,
                withOpacity(retroBlue, 0.04)};
    case AppTheme::system:
    case AppTheme::light:
    case AppTheme::dark:
        break;
    }
    const ColorScheme scheme = theme == AppTheme::light  ? ColorScheme::light
                               : theme == AppTheme::dark ? ColorScheme::dark
                                                         : ColorScheme::system;
    // The returned scheme stays `system` for the system theme, but the colours below are already
    // resolved, so a change of the desktop's scheme needs a new call.
    const bool dark = isDark(scheme, systemIsDark);
    return {scheme,
            14,
            true,
            material(dark),
            withOpacity(SystemColors::label(dark), 0.08),
            QColor(0, 0, 0, qRound(255 * 0.18)),
            theme == AppTheme::dark ? 16.0 : 12.0,
            withOpacity(SystemColors::accent(dark), 0.04)};
}

ShelfWindowTheme::Border ShelfWindowTheme::border(int highlightPhase, bool isTargeted,
                                                  const QColor& shelfColor, const QColor& borderAtRest) {
    if (highlightPhase == 1)
        return {shelfColor, 5, withOpacity(shelfColor, 0.6), 10};
    if (highlightPhase == 2)
        return {withOpacity(shelfColor, 0.75), 3, withOpacity(shelfColor, 0.6), 4};
    // The clear glow keeps radius 4, the same as phase 2, so mixing from phase 2 to rest changes
    // the glow's colour and not its spread.
    if (isTargeted)
        return {withOpacity(shelfColor, 0.7), 1, Qt::transparent, 4};
    return {borderAtRest, 1, Qt::transparent, 4};
}

ShelfWindowTheme::Border ShelfWindowTheme::mix(const Border& from, const Border& to, qreal t) {
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    // A clear end keeps the hue of the other, so a glow fades rather than passing through black.
    const auto mixColor = [&](const QColor& a, const QColor& b) {
        // Only the hue is borrowed; the alpha still runs between the real ends. Halfway from clear
        // to red at 0.6 gives red at 0.3.
        const QColor hueA = a.alpha() == 0 ? b : a;
        const QColor hueB = b.alpha() == 0 ? a : b;
        return QColor::fromRgbF(float(lerp(hueA.redF(), hueB.redF())),
                                float(lerp(hueA.greenF(), hueB.greenF())),
                                float(lerp(hueA.blueF(), hueB.blueF())), float(lerp(a.alphaF(), b.alphaF())));
    };
    return {mixColor(from.color, to.color), lerp(from.lineWidth, to.lineWidth),
            mixColor(from.glowColor, to.glowColor), lerp(from.glowRadius, to.glowRadius)};
}

QPainterPath ShelfWindowTheme::windowShape(const QRectF& rect, qreal radius,
                                           std::optional<TuckEdge> collapsedEdge) {
    QPainterPath path;
    // Capped at half the shorter side so that the arcs cannot overlap: radius 14 in a rectangle 20
    // wide becomes 10. A radius of 0 or an empty rectangle falls to the plain rectangle below.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    if (!collapsedEdge) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    // Square on the screen-edge side, rounded on the side that faces the screen.
    const bool roundLeft = *collapsedEdge == TuckEdge::right;
    // arcTo takes the box of the full circle, hence the diameter. Its angles run counterclockwise
    // from three o'clock, so the sweeps of -90 turn clockwise on screen.
    const qreal d = 2 * r;
    const qreal left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    if (roundLeft) {
        path.moveTo(right, top);
        path.lineTo(right, bottom);
        path.lineTo(left + r, bottom);
        // From the circle's lowest point at 270 degrees, where the line before ended, to its
        // leftmost at 180.
        path.arcTo(left, bottom - d, d, d, 270, -90);
        path.lineTo(left, top + r);
        path.arcTo(left, top, d, d, 180, -90);
    } else {
        path.moveTo(left, top);
        path.lineTo(right - r, top);
        path.arcTo(right - d, top, d, d, 90, -90);
        path.lineTo(right, bottom - r);
        path.arcTo(right - d, bottom - d, d, d, 0, -90);
        path.lineTo(left, bottom);
    }
    // Draws the side still open: the top edge when the left is rounded, otherwise the left edge.
    path.closeSubpath();
    return path;
}
