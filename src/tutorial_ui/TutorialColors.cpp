/*
 * Supplies the tutorial's colours and fonts. Colours come from the system palette in the variant
 * the caller picks with `dark`, while fonts depend on theme(), which prefers a testing override to
 * the application's setting. The override and the font cache are static and changed without a
 * lock, so calls belong on one thread.
 */
#include "tutorial_ui/TutorialColors.h"

#include "platform/SystemColors.h"
#include "settings/AppSettings.h"

#include <QGuiApplication>

#include <QHash>

#include <algorithm>
#include <optional>

namespace {
// Returned by reference so that reading and setting share one value; empty means no override.
std::optional<AppTheme>& themeOverride() {
    static std::optional<AppTheme> theme;
    return theme;
}
} // namespace

QColor TutorialColors::named(NamedColor color, bool dark) {
    switch (color) {
    case NamedColor::blue:
        return SystemColors::accent(dark);
    case NamedColor::purple:
        return SystemColors::purple(dark);
    case NamedColor::teal:
        return SystemColors::teal(dark);
    case NamedColor::orange:
        return SystemColors::orange(dark);
    case NamedColor::cyan:
        return SystemColors::cyan(dark);
    case NamedColor::mint:
        return SystemColors::mint(dark);
    case NamedColor::yellow:
        return SystemColors::yellow(dark);
    case NamedColor::green:
        return SystemColors::green(dark);
    case NamedColor::indigo:
        return SystemColors::indigo(dark);
    case NamedColor::pink:
        return SystemColors::pink(dark);
    case NamedColor::red:
        return SystemColors::red(dark);
    case NamedColor::grey:
        return SystemColors::grey(dark);
    }
    // Reached only by a value outside the enum, and yields an invalid colour.
    return {};
}

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 given opacity 0.5 ends at
// 0.25.
QColor TutorialColors::withOpacity(QColor color, double opacity) {
    // A spring overshoots its end: an opacity stays within 0 and 1.
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor TutorialColors::mix(const QColor& from, const QColor& to, double t) {
    // Keeps an overshooting spring from running past either end. A channel going from 0.2 to 0.6
    // is 0.3 at t = 0.25.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor TutorialColors::primary(bool dark) {
    return SystemColors::translucentLabel(dark);
}

QColor TutorialColors::secondary(bool dark) {
    return SystemColors::greySecondaryLabel(dark);
}

QColor TutorialColors::tertiary(bool dark) {
    return SystemColors::greyTertiaryLabel(dark);
}

AppTheme TutorialColors::theme() {
    if (themeOverride())
        return *themeOverride();
    return AppSettings::shared().theme();
}

// An empty value returns to the application's theme. Cached fonts need no clearing, as the theme
// is part of their key.
void TutorialColors::setThemeForTesting(std::optional<AppTheme> theme) {
    themeOverride() = theme;
}

QFont TutorialColors::font(qreal pixels, QFont::Weight weight) {
    // Asked for on every frame of a scene: each face is made once per theme.
    static QHash<quint64, QFont> faces;
    const AppTheme current = theme();
    // Theme, weight and pixel size occupy separate bit ranges, so two requests share a key only if
    // all three agree. Sizes are rounded first: 12.4 and 12 give the same entry.
    const quint64 key = (quint64(current) << 40) | (quint64(weight) << 20) | quint64(qMax(1, qRound(pixels)));
    auto found = faces.constFind(key);
    if (found != faces.constEnd())
        return *found;
    QFont face = current == AppTheme::retro ? AppThemes::nsFont(AppTheme::retro, pixels, weight)
                                            : QGuiApplication::font();
    // Qt requires a pixel size above zero, hence the minimum of 1, rounded just as in the key.
    face.setPixelSize(qMax(1, qRound(pixels)));
    face.setWeight(weight);
    return faces.insert(key, face).value();
}

QFont TutorialColors::roundedFont(qreal pixels, QFont::Weight weight) {
    return font(pixels, weight);
}
