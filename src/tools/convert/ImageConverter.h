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

// Whether converting the picture at `path` to `format` fits the memory budget from decoding to the
// encoded bytes; true when its size is not declared (the decoder's own limit guards it then).
bool pictureFitsConversion(const QString& path, ImageOutputFormat format, bool removeBackground);
// The picture turned by an EXIF orientation (1 to 8; anything else leaves it as it is).
QImage orientedByExif(const QImage& image, int orientation);

// The centre crop to a width-to-height ratio; the image itself when none is needed.
QImage cropToAspect(const QImage& image, double ratio);
// Portrait pictures keep their orientation: the preset's ratio is turned for them.
QImage cropToPreset(const QImage& image, ImageDimensionsPreset preset);

} // namespace ConversionExporter
