/*
 * Turns the alpha of an image into a soft shadow in one colour. blurred() copies the alpha into a
 * float buffer, runs three box blurs over it, each along rows and then columns, and tints the
 * result. ofShape() paints the shape into a padded mask, has blurred() spread it, and then cuts
 * the unshifted shape out of the shadow.
 */
#include "shelf_ui/ShadowImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// Widths of three box blurs whose sum approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
    // The ideal width falls between two odd ones, and the first m boxes take the smaller. Sigma 2
    // gives 4.12, so 3 and 5 are the candidates; m is 1.5, rounded to 2, and the widths are 3, 3
    // and 5. They must be odd so that each box has a middle pixel.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[i] = i < m ? lower : upper;
    return widths;
}

// One running-sum box blur of half-width r along rows (stride 1) or columns (stride w).
void boxPass(const std::vector<float>& in, std::vector<float>& out, int w, int h, int r, bool horizontal) {
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int step = horizontal ? 1 : w;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = horizontal ? line * w : line;
        const auto at = [&](int i) { return i < 0 || i >= length ? 0.0f : in[size_t(base + i * step)]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            out[size_t(base + i * step)] = sum * scale;
            // Moves the window on by one: with r = 1, the step from pixel 0 to 1 adds pixel 2 and
            // drops pixel -1.
            sum += at(i + r + 1) - at(i - r);
        }
    }
}
} // namespace

QImage ShadowImage::blurred(const QImage& mask, qreal radius, const QColor& color) {
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(mask.devicePixelRatio());
    result.fill(Qt::transparent);
    if (w == 0 || h == 0)
        return result;

    std::vector<float> a(size_t(w) * size_t(h)), b(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[size_t(y * w + x)] = float(qAlpha(line[x])) / 255.0f;
    }
    // The radius is scaled to device pixels: radius 4 at ratio 2 gives a sigma of 4.
    const double sigma = radius * mask.devicePixelRatio() / 2;
    // At smaller sigmas all three widths come out as 1, which would change nothing. Each round
    // ends with its result in `a`, so the code below reads `a` either way.
    if (sigma > 0.3) {
        for (const int width : boxWidths(sigma)) {
            const int r = (width - 1) / 2;
            boxPass(a, b, w, h, r, true);
            boxPass(b, a, w, h, r, false);
        }
    }
    const QRgb tint = color.rgba();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The running sum gathers rounding errors that can carry it slightly outside 0 to 1.
            const float alpha = std::clamp(a[size_t(y * w + x)], 0.0f, 1.0f) * float(qAlpha(tint)) / 255.0f;
            line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), qRound(alpha * 255)));
        }
    }
    return result;
}

QImage ShadowImage::ofShape(const QPainterPath& shape, QSize size, int pad, qreal offsetY, qreal radius,
                            const QColor& color, qreal dpr) {
    // A size of 100 by 60 with pad 10 at ratio 2 gives an image of 240 by 160 pixels.
    QImage mask((size + QSize(2 * pad, 2 * pad)) * dpr, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    const QPainterPath placed = shape.translated(pad, pad);
    {
        // The scope ends the painter before blurred() reads the mask. Only coverage counts there,
        // so the fill colour does not matter.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(placed.translated(0, offsetY), Qt::black);
    }
    QImage shadow = blurred(mask, radius, color);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        // Clear erases whatever the fill covers, here at the shape's own place and not at the
        // shadow's lowered one.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(placed, Qt::black);
    }
    return shadow;
}
