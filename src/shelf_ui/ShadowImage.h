#pragma once

#include <QColor>
#include <QImage>

class QPainterPath;

// Soft shadows and glows for painted shapes: the coverage of `mask` spread by a blur of about
// `radius` pixels (a Gaussian of sigma radius / 2, approximated by three box blurs) and painted in
// `color`. The result has the mask's size and device pixel ratio.
namespace ShadowImage {
QImage blurred(const QImage& mask, qreal radius, const QColor& color);
// The drop shadow of `shape`, drawn in a frame of `size`, fallen `offsetY` lower, in an image `pad`
// larger on every side at `dpr`; the shape itself is left clear, so that a translucent fill over it
// darkens nothing.
QImage ofShape(const QPainterPath& shape, QSize size, int pad, qreal offsetY, qreal radius,
               const QColor& color, qreal dpr);
} // namespace ShadowImage
