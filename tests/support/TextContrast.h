#pragma once

// How far a text (or a symbol) stands out from what it is drawn on, read from a picture of it: the ground
// is the area's most common colour, the ink its pixel that differs most from the ground in luminance,
// and the result their contrast ratio as the web's accessibility guidelines define it (1 to 21; small
// text wants at least 4.5).
#include "PictureGround.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace TextContrast {

constexpr double smallTextFloor = 4.5;

inline double luminance(QRgb rgb) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

inline double ratio(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `area` is opaque: a translucent window is composed over its desktop before it is measured.
inline QRgb ground(const QImage& area) {
    return PictureGround::colour(area, 1);
}

inline double of(const QImage& area) {
    const QRgb base = ground(area);
    double best = 1;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            best = std::max(best, ratio(area.pixel(x, y) | 0xff000000u, base));
    }
    return best;
}

} // namespace TextContrast
