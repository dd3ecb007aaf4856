#include "tools/convert/ImageMetadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace ConversionExporter {

namespace {

// Tags that describe the source's pixels and file layout, not the picture.
constexpr const char* layoutKeys[] = {"Exif.Image.Orientation",
                                      "Exif.Image.ImageWidth",
                                      "Exif.Image.ImageLength",
                                      "Exif.Image.BitsPerSample",
                                      "Exif.Image.Compression",
                                      "Exif.Image.PhotometricInterpretation",
                                      "Exif.Image.StripOffsets",
                                      "Exif.Image.SamplesPerPixel",
                                      "Exif.Image.RowsPerStrip",
                                      "Exif.Image.StripByteCounts",
                                      "Exif.Image.PlanarConfiguration",
                                      "Exif.Image.TileWidth",
                                      "Exif.Image.TileLength",
                                      "Exif.Image.TileOffsets",
                                      "Exif.Image.TileByteCounts",
                                      "Exif.Image.SubIFDs",
                                      "Exif.Image.NewSubfileType",
                                      "Exif.Image.ExtraSamples",
                                      "Exif.Image.SampleFormat",
                                      "Exif.Photo.PixelXDimension",
                                      "Exif.Photo.PixelYDimension",
                                      "Exif.Image.JPEGInterchangeFormat",
                                      "Exif.Image.JPEGInterchangeFormatLength"};
constexpr const char* xmpLayoutKeys[] = {"Xmp.tiff.Orientation", "Xmp.tiff.ImageWidth",
                                         "Xmp.tiff.ImageLength", "Xmp.exif.PixelXDimension",
                                         "Xmp.exif.PixelYDimension"};

template <typename Data, typename Key> void erase(Data& data, const char* name) {
    const auto found = data.findKey(Key(name));
    if (found != data.end())
        data.erase(found);
}

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

bool writeImageMetadata(const QString& source, const QString& destination, bool preserve) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    try {
        Exiv2::Image::AutoPtr target = Exiv2::ImageFactory::open(nativePath(destination));
        if (!target.get())
            return false;
        target->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        Exiv2::IptcData iptc;
        if (preserve) {
            try {
                Exiv2::Image::AutoPtr original = Exiv2::ImageFactory::open(nativePath(source));
                if (original.get()) {
                    original->readMetadata();
                    exif = original->exifData();
                    xmp = original->xmpData();
                    iptc = original->iptcData();
                }
            } catch (const Exiv2::AnyError&) {
                // A source exiv2 cannot read keeps nothing but the orientation.
            }
            Exiv2::ExifThumb(exif).erase();
            for (const char* key : layoutKeys)
                erase<Exiv2::ExifData, Exiv2::ExifKey>(exif, key);
            for (const char* key : xmpLayoutKeys)
                erase<Exiv2::XmpData, Exiv2::XmpKey>(xmp, key);
        }
        exif["Exif.Image.Orientation"] = uint16_t(1);
        target->setExifData(exif);
        if (preserve) {
            if (target->supportsMetadata(Exiv2::mdXmp))
                target->setXmpData(xmp);
            if (target->supportsMetadata(Exiv2::mdIptc))
                target->setIptcData(iptc);
        }
        target->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

} // namespace ConversionExporter
