#pragma once

#include "settings/ConversionOptions.h"

#include <QImage>
#include <QString>

#include <optional>

// Still images: read with Qt's readers (libheif for HEIC/HEIF), turned upright once, cropped, written
// with Qt's writers (libheif for HEIC).
namespace ConversionExporter {

// Blocking; run it off the main thread. The written `output`, or none (also for files that hold more
// than one image).
std::optional<QString> runImageConversion(const QString& input, ImageOutputFormat format, int quality,
                                          ImageDimensionsPreset dimensions, bool preserveMetadata,
                                          bool removeBackground, const QString& output);

// The centre crop to a width-to-height ratio; the image itself when none is needed.
QImage cropToAspect(const QImage& image, double ratio);
// Portrait pictures keep their orientation: the preset's ratio is turned for them.
QImage cropToPreset(const QImage& image, ImageDimensionsPreset preset);

} // namespace ConversionExporter
