#pragma once

// The ground of a picture of a window, its most common colour: a window drawn in the wrong scheme shows
// it first.
#include <QColor>
#include <QHash>
#include <QImage>

#include <algorithm>

namespace PictureGround {

// The most common colour (made opaque) over a grid of samples `step` pixels apart.
inline QRgb colour(const QImage& image, int step) {
    QHash<QRgb, int> counts;
    for (int y = step / 2; y < image.height(); y += step) {
        for (int x = step / 2; x < image.width(); x += step)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    return ground;
}

// The lightness of the most common colour over a grid of samples.
inline double lightness(const QImage& image) {
    return QColor(colour(image, std::max(1, std::min(image.width(), image.height()) / 40))).lightnessF();
}

// Whether the ground is dark when `dark`, light otherwise.
inline bool is(const QImage& image, bool dark) {
    const double l = lightness(image);
    return dark ? l < 0.4 : l > 0.6;
}

} // namespace PictureGround
