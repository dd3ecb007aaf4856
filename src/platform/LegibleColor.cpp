#include "platform/LegibleColor.h"

#include <algorithm>
#include <cmath>

namespace {
double luminance(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

constexpr int steps = 50;
} // namespace

namespace LegibleColor {

QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double u) { return float(t * a + u * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()));
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor overBlack(const QColor& fill) {
    return over(fill, Qt::black);
}

QColor overWhite(const QColor& fill) {
    return over(fill, Qt::white);
}

QColor ink(const QColor& ink, std::initializer_list<QColor> grounds, double floor) {
    const auto standsOut = [&](const QColor& tried) {
        return std::all_of(grounds.begin(), grounds.end(), [&](const QColor& ground) {
            return contrast(over(tried, ground), ground) >= floor;
        });
    };
    const double from = ink.alphaF();
    for (int i = 0; i <= steps; ++i) {
        const QColor tried = withAlpha(ink, from + (1 - from) * i / steps);
        if (standsOut(tried))
            return tried;
    }
    // Opaque is not enough: darker on a light ground, lighter on a dark one.
    const QColor opaque = withAlpha(ink, 1);
    const QColor toward =
        luminance(opaque) < luminance(*grounds.begin()) ? QColor(Qt::black) : QColor(Qt::white);
    for (int i = 1; i <= steps; ++i) {
        const QColor tried = over(withAlpha(toward, double(i) / steps), opaque);
        if (standsOut(tried))
            return tried;
    }
    return toward;
}

QColor fillUnder(const QColor& text, const QColor& fill, std::initializer_list<QColor> unders, double floor) {
    const auto readable = [&](const QColor& tried) {
        return std::all_of(unders.begin(), unders.end(),
                           [&](const QColor& under) { return contrast(text, over(tried, under)) >= floor; });
    };
    const double from = fill.alphaF();
    for (int i = 0; i <= steps; ++i) {
        const QColor tried = withAlpha(fill, from + (1 - from) * i / steps);
        if (readable(tried))
            return tried;
    }
    // Opaque is not enough: towards black under light text, towards white under dark text.
    const QColor toward = luminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor opaque = withAlpha(fill, 1);
    for (int i = 1; i <= steps; ++i) {
        const QColor tried = over(withAlpha(toward, double(i) / steps), opaque);
        if (readable(tried))
            return tried;
    }
    return toward;
}

} // namespace LegibleColor
