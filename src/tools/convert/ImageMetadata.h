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
// The source's EXIF as a TIFF-headed block for libheif to attach (same keys kept as above), or only the
// orientation when `preserve` is off; empty when it cannot be made.
QByteArray heifExif(const QString& source, bool preserve);

// The EXIF block of a PNG (its eXIf chunk) or a WebP (its EXIF chunk) from its TIFF header on, which
// Qt's readers leave aside; empty when the file has none.
QByteArray containerExif(const QString& path);
// The orientation (1 to 8) that block gives, 1 when there is none.
int containerExifOrientation(const QString& path);

} // namespace ConversionExporter
