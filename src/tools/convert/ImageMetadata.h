#pragma once

#include <QByteArray>
#include <QString>

// The metadata of a converted picture, written with libexiv2 into the encoded bytes before they reach
// the disk. The pixels are upright already, so the orientation is always written as 1.
namespace ConversionExporter {

// The encoded picture with the source's EXIF, XMP and IPTC when `preserve` is on (without its size,
// orientation, layout and thumbnail, which described the old pixels), or with only the orientation
// otherwise. `encoded` itself when its type takes no metadata through libexiv2 (HEIC: see heifExif).
QByteArray withImageMetadata(const QString& source, const QByteArray& encoded, bool preserve);
// The source's EXIF as a TIFF-headed block for libheif to attach (same keys kept as above); empty when
// `preserve` is off or the source has none.
QByteArray heifExif(const QString& source, bool preserve);

} // namespace ConversionExporter
