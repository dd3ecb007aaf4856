/*
 * Supplies the tutorial's colours and fonts. Named colours come from a table of light and dark
 * pairs, text colours from fixed values, and the caller chooses between light and dark. Fonts
 * follow the application's theme, unless a theme has been set for testing, which then holds for
 * the whole process.
 */
#include "tutorial/TutorialColors.h"

#include "settings/AppSettings.h"

#include <QGuiApplication>

#include <array>
#include <optional>

namespace {
struct Pair {
    QRgb light;
    QRgb dark;
};

// The position is the key: named() uses the enumerator's value as index, so the order here must
// match NamedColor, and a new colour needs its row in the same place.
constexpr std::array<Pair, 12> table{{
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
    {qRgb(50, 173, 230), qRgb(100, 210, 255)},  // cyan
    {qRgb(0, 199, 190), qRgb(99, 230, 226)},    // mint
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},    // yellow
    {qRgb(52, 199, 89), qRgb(48, 209, 88)},     // green
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},     // indigo
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},     // pink
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
    {qRgb(142, 142, 147), qRgb(142, 142, 147)}, // grey
}};

// Kept inside a function and returned by reference, so that theme() reads and setThemeForTesting()
// writes the same object.
std::optional<AppTheme>& themeOverride() {
    static std::optional<AppTheme> theme;
    return theme;
}
} // namespace

QColor TutorialColors::named(NamedColor color, bool dark) {
    // An index past the table throws instead of reading beyond it.
    const Pair& pair = table.at(std::size_t(color));
    return QColor(dark ? pair.dark : pair.light);
}

QColor TutorialColors::withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has instead of replacing it: half-transparent at 0.5
    // becomes a quarter.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor TutorialColors::primary(bool dark) {
    // An alpha of 217 is about 85 percent; secondary() has 60 and tertiary() about 30.
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor TutorialColors::secondary(bool dark) {
    return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
}

QColor TutorialColors::tertiary(bool dark) {
    return dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
}

AppTheme TutorialColors::theme() {
    if (themeOverride())
        return *themeOverride();
    return AppSettings::shared().theme();
}

void TutorialColors::setThemeForTesting(std::optional<AppTheme> theme) {
    // An empty value brings back the theme from the settings.
    themeOverride() = theme;
}

QFont TutorialColors::font(qreal pixels, QFont::Weight weight) {
    QFont face = theme() == AppTheme::retro ? AppThemes::nsFont(AppTheme::retro, pixels, weight)
                                            : QGuiApplication::font();
    // Qt rejects pixel sizes of zero or less, so tiny sizes end at 1; 12.4 becomes 12. Size and
    // weight are set here for both faces, as the application font brings its own.
    face.setPixelSize(qMax(1, qRound(pixels)));
    face.setWeight(weight);
    return face;
}

QFont TutorialColors::roundedFont(qreal pixels, QFont::Weight weight) {
    return font(pixels, weight);
}
