#pragma once

#include <QString>

// The metadata of a converted picture, written with libexiv2 after the pixels. The pixels are upright
// already, so the orientation is always written as 1.
namespace ConversionExporter {

// Keeps the source's EXIF, XMP and IPTC when `preserve` is on (without its size, orientation, layout
// and thumbnail, which described the old pixels); writes only the orientation otherwise. False when
// the destination's type takes no metadata here (HEIC); the picture itself stays as written.
bool writeImageMetadata(const QString& source, const QString& destination, bool preserve);

} // namespace ConversionExporter
