#include "tutorial_ui/TutorialColors.h"

#include "settings/AppSettings.h"

#include <QGuiApplication>

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace {
struct Pair {
    QRgb light;
    QRgb dark;
};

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

std::optional<AppTheme>& themeOverride() {
    static std::optional<AppTheme> theme;
    return theme;
}
} // namespace

QColor TutorialColors::named(NamedColor color, bool dark) {
    const Pair& pair = table.at(std::size_t(color));
    return QColor(dark ? pair.dark : pair.light);
}

QColor TutorialColors::withOpacity(QColor color, double opacity) {
    // A spring overshoots its end: an opacity stays within 0 and 1.
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor TutorialColors::mix(const QColor& from, const QColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor TutorialColors::primary(bool dark) {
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
    themeOverride() = theme;
}

QFont TutorialColors::font(qreal pixels, QFont::Weight weight) {
    // Asked for on every frame of a scene: each face is made once per theme.
    static QHash<quint64, QFont> faces;
    const AppTheme current = theme();
    const quint64 key = (quint64(current) << 40) | (quint64(weight) << 20) | quint64(qMax(1, qRound(pixels)));
    auto found = faces.constFind(key);
    if (found != faces.constEnd())
        return *found;
    QFont face = current == AppTheme::retro ? AppThemes::nsFont(AppTheme::retro, pixels, weight)
                                            : QGuiApplication::font();
    face.setPixelSize(qMax(1, qRound(pixels)));
    face.setWeight(weight);
    return faces.insert(key, face).value();
}

QFont TutorialColors::roundedFont(qreal pixels, QFont::Weight weight) {
    return font(pixels, weight);
}
