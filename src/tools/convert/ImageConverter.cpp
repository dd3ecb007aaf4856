/*
 * Converts one picture file into another format, with an optional background removal and crop.
 * runImageConversion drives the steps: it checks the memory need from the size alone, decodes the
 * picture upright, removes the background, crops, encodes into memory with the metadata and then
 * writes the result in one go. The picture is turned before the crop because the crop chooses
 * landscape or portrait from its width and height. The helpers take a picture and return a new or
 * unchanged one, and a null picture or an empty optional means failure.
 */
#include "tools/convert/ImageConverter.h"

#include "platform/FileOps.h"
#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "tools/convert/BackgroundRemover.h"
#include "tools/convert/ImageMetadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace ConversionExporter {

namespace {

// Ratios are width to height for a landscape picture; cropToPreset turns them over for a portrait
// one. 0 means no crop.
double presetRatio(ImageDimensionsPreset preset) {
    switch (preset) {
    case ImageDimensionsPreset::original:
        return 0;
    case ImageDimensionsPreset::square:
        return 1;
    case ImageDimensionsPreset::threeByTwo:
        return 3.0 / 2.0;
    case ImageDimensionsPreset::fourByThree:
        return 4.0 / 3.0;
    case ImageDimensionsPreset::fiveByFour:
        return 5.0 / 4.0;
    case ImageDimensionsPreset::sixteenByNine:
        return 16.0 / 9.0;
    }
    return 0;
}

// The upright picture, once: Qt turns JPEG and TIFF by their EXIF orientation, libheif turns HEIC, and
// PNG and WebP, whose EXIF Qt does not read, are turned here.
QImage readUpright(const QString& path) {
    if (ImageFiles::isHeifFile(path)) {
        ImageFiles::HeifPicture picture = ImageFiles::readHeif(path);
        // A file with several top-level pictures gives a null image and so ends the conversion, as
        // the image count check below does for the other formats.
        return picture.topLevelImages == 1 ? picture.image : QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead() || ImageFiles::imageCountOf(path, reader) != 1)
        return {};
    const QByteArray format = reader.format();
    QImage image = ImageFiles::readWithinBudget(reader);
    if (!image.isNull() && (format == "png" || format == "webp"))
        image = orientedByExif(image, containerExifOrientation(path));
    return image;
}

// What one pixel of the source costs at the conversion's peak: the decoded picture and a working copy
// (upright, cropped or flattened on white), then what the encoder holds besides and the encoded bytes,
// which the metadata step copies once more. x265 keeps several planes and its look-ahead for a picture.
qint64 conversionBytesPerPixel(ImageOutputFormat format, bool removeBackground) {
    // Two copies at 4 bytes a pixel make the 8, and background removal adds two more. HEIC with
    // removal comes to 8 + 8 + 16 = 32 bytes, so 12 million pixels need 384 million bytes.
    qint64 bytes = 8 + (removeBackground ? 8 : 0);
    switch (format) {
    case ImageOutputFormat::png:
    case ImageOutputFormat::jpeg:
        return bytes + 4;
    case ImageOutputFormat::tiff:
        return bytes + 12;
    case ImageOutputFormat::webp:
        return bytes + 8;
    case ImageOutputFormat::heic:
        return bytes + 16;
    }
    return bytes + 16;
}

QImage onWhite(const QImage& image) {
    // An opaque picture is returned as it is, without a second copy.
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has no colour space; without this line the flattened picture would lose its
    // profile and its colours could be read differently.
    flat.setColorSpace(image.colorSpace());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

QImage orientedByExif(const QImage& image, int orientation) {
    // 1 means already upright, and values outside EXIF's range are treated the same, which also
    // keeps the table index within bounds.
    if (orientation < 2 || orientation > 8)
        return image;
    // Mirror left-right, mirror top-bottom, then a quarter turn clockwise, as EXIF defines each case.
    static constexpr bool steps[9][3] = {{},
                                         {},
                                         {true, false, false},
                                         {true, true, false},
                                         {false, true, false},
                                         {false, true, true},
                                         {false, false, true},
                                         {true, false, true},
                                         {true, true, true}};
    // Orientation 6 is a plain quarter turn, so 4000 by 3000 becomes 3000 by 4000. Orientation 8
    // mirrors both ways, a half turn, and adds a quarter, which makes 270 degrees clockwise. The
    // mirroring has to come first: after the turn, 5 and 7 would be swapped.
    const auto& [horizontal, vertical, quarterTurn] = steps[orientation];
    QImage turned = horizontal || vertical ? image.mirrored(horizontal, vertical) : image;
    if (quarterTurn)
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

bool pictureFitsConversion(const QString& path, ImageOutputFormat format, bool removeBackground) {
    QSize size;
    if (ImageFiles::isHeifFile(path)) {
        const ImageFiles::HeifFile file(path);
        if (!file.isOpen())
            return true;
        const HeifLibrary::Api& heif = HeifLibrary::api();
        size = QSize(heif.heif_image_handle_get_width(file.primary()),
                     heif.heif_image_handle_get_height(file.primary()));
    } else {
        size = QImageReader(path).size();
    }
    // A size that cannot be read counts as fitting, like a HEIF file that does not open, so this
    // check refuses only for memory and leaves unreadable files to the decoding step.
    return !size.isValid() || ImageFiles::fitsBudget(size, conversionBytesPerPixel(format, removeBackground));
}

QImage cropToAspect(const QImage& image, double ratio) {
    const double width = image.width();
    const double height = image.height();
    // Written as negated comparisons so that a ratio that is not a number is turned away along
    // with zero and negative ones.
    if (!(width > 0) || !(height > 0) || !(ratio > 0))
        return image;
    const double current = width / height;
    // Spares pictures that are off by a rounding of their pixels: 1366 by 768 is 1.7786 against
    // 1.7778 for 16:9 and stays whole.
    if (std::abs(current - ratio) < 0.001)
        return image;
    double x = 0, y = 0, w = width, h = height;
    // Too wide loses its sides, too tall its top and bottom, evenly. 4000 by 3000 cropped to a
    // square keeps 3000 columns from x = 500; cropped to 16:9 it keeps 2250 rows from y = 375.
    if (current > ratio) {
        w = height * ratio;
        x = width / 2 - w / 2;
    } else {
        h = width / ratio;
        y = height / 2 - h / 2;
    }
    // Rounding outwards keeps pixels that are partly covered, so the result can be a pixel larger:
    // 1001 by 500 cropped to a square runs from 250 to 751, 501 columns. The edges stay inside the
    // picture, since w and h never exceed its size.
    const int left = int(std::floor(x));
    const int top = int(std::floor(y));
    const int right = int(std::ceil(x + w));
    const int bottom = int(std::ceil(y + h));
    return image.copy(left, top, right - left, bottom - top);
}

QImage cropToPreset(const QImage& image, ImageDimensionsPreset preset) {
    const double r = presetRatio(preset);
    if (r <= 0)
        return image;
    // With 4:3, a picture of 3000 by 4000 is measured against 0.75 and so stays portrait. Equal
    // sides count as landscape.
    return cropToAspect(image, image.height() <= image.width() ? r : 1.0 / r);
}

std::optional<QString> runImageConversion(const QString& input, ImageOutputFormat format, int quality,
                                          ImageDimensionsPreset dimensions, bool preserveMetadata,
                                          bool removeBackground, const QString& output) {
    if (!pictureFitsConversion(input, format, removeBackground))
        return std::nullopt;
    QImage image = readUpright(input);
    if (image.isNull())
        return std::nullopt;
    if (removeBackground) {
        // When no cut-out comes back, the conversion goes on with the picture as it was. The
        // remover sees the whole picture, because the crop follows.
        if (std::optional<QImage> cutOut = ConversionExporter::removeBackground(image))
            image = std::move(*cutOut);
    }
    image = cropToPreset(image, dimensions);
    // Used for HEIC, WebP and JPEG; the PNG and TIFF branches do not pass a quality on.
    const int clamped = std::clamp(quality, 0, 100);
    QByteArray encoded;
    switch (format) {
    case ImageOutputFormat::heic:
        // Our HEIC files carry no colour profile: their pixels are sRGB.
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image.convertToColorSpace(QColorSpace::SRgb);
        // HEIC and JPEG are flattened on white, while WebP, PNG and TIFF are handed over with
        // their transparency. The EXIF data goes into the encoder here, whereas the other formats
        // get their metadata added to the encoded bytes.
        encoded = ImageFiles::encodeHeif(onWhite(image), clamped, heifExif(input, preserveMetadata));
        break;
    case ImageOutputFormat::webp:
        encoded = withImageMetadata(input, ImageFiles::encodeWebp(image, clamped), preserveMetadata);
        break;
    case ImageOutputFormat::png:
    case ImageOutputFormat::jpeg:
    case ImageOutputFormat::tiff: {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        const QByteArray writerFormat = format == ImageOutputFormat::png    ? "png"
                                        : format == ImageOutputFormat::jpeg ? "jpeg"
                                                                            : "tiff";
        QImageWriter writer(&buffer, writerFormat);
        if (format == ImageOutputFormat::jpeg) {
            writer.setQuality(clamped);
            image = onWhite(image);
        }
        if (!writer.write(image))
            return std::nullopt;
        // The buffer writes straight into encoded, so it is closed before those bytes are read and
        // replaced.
        buffer.close();
        encoded = withImageMetadata(input, encoded, preserveMetadata);
        break;
    }
    }
    // Written whole in one checked step, and on the disk before anything may replace a source with it.
    QFile::remove(output);
    // The input has been read for the last time by now, and earlier failures return before the old
    // output is removed. An empty encoding is caught here, so it leaves no output file behind.
    if (encoded.isEmpty() || !FileOps::writeNew(output, encoded, 0666).ok())
        return std::nullopt;
    return output;
}

} // namespace ConversionExporter
