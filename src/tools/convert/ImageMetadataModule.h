#pragma once

#include <QByteArray>
#include <QString>

// The narrow face of the picture-metadata module (libbrimvale_metadata, ImageMetadataModule.cpp): libexiv2
// is loaded only when a converted picture first gets its metadata (ImageMetadata.h says what each does).
namespace ImageMetadataModule {

// The EXIF block libheif finds in a HEIF source, empty for any other file.
using HeifExif = QByteArray (*)(const QString& source);

struct Table {
    QByteArray (*withImageMetadata)(const QString& source, const QByteArray& encoded, bool preserve,
                                    HeifExif heifSourceExif);
    QByteArray (*heifExif)(const QString& source, bool preserve, HeifExif heifSourceExif);
};

inline constexpr const char* name = "metadata";
inline constexpr const char* entry = "brimvaleImageMetadataModule";

} // namespace ImageMetadataModule
