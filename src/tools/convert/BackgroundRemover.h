#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace ConversionExporter {

// The picture at its own size with everything but the salient foreground made transparent, or none when
// no foreground stands out (a uniform picture, or a mask that covers almost nothing or almost everything).
// OpenCV is large and slow to load, so this lives in its own module, loaded on first use.
std::optional<QImage> removeBackground(const QImage& picture);

// Why background removal cannot run in this build (its module is not beside the program), or empty.
QString backgroundRemovalUnavailableReason();

// The work itself, inside the module.
std::optional<QImage> cutOutForeground(const QImage& picture);

} // namespace ConversionExporter
