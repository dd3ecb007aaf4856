#pragma once

#include <QColor>
#include <QImage>

// Soft shadows and glows for painted shapes: the coverage of `mask` spread by a blur of about
// `radius` pixels (a Gaussian of sigma radius / 2, approximated by three box blurs) and painted in
// `color`. The result has the mask's size and device pixel ratio.
namespace ShadowImage {
QImage blurred(const QImage& mask, qreal radius, const QColor& color);
}
