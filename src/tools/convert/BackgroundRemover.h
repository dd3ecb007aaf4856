#pragma once

#include <QImage>

#include <optional>

namespace ConversionExporter {

// The picture at its own size with everything but the salient foreground made transparent, or none when
// no foreground stands out (a uniform picture, or a mask that covers almost nothing or almost everything).
std::optional<QImage> removeBackground(const QImage& picture);

} // namespace ConversionExporter
