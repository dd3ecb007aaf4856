#include "tools/convert/ImageConverter.h"

#include "platform/FileOps.h"
#include "platform/ImageFiles.h"
#include "tools/convert/BackgroundRemover.h"
#include "tools/convert/ImageMetadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace ConversionExporter {

namespace {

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

// The upright picture, once: Qt turns JPEG and TIFF by their EXIF orientation, libheif turns HEIC.
QImage readUpright(const QString& path) {
    if (ImageFiles::isHeifFile(path)) {
        ImageFiles::HeifPicture picture = ImageFiles::readHeif(path);
        return picture.topLevelImages == 1 ? picture.image : QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead() || ImageFiles::imageCountOf(path, reader) != 1)
        return {};
    return ImageFiles::readWithinBudget(reader);
}

QImage onWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setColorSpace(image.colorSpace());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

QImage cropToAspect(const QImage& image, double ratio) {
    const double width = image.width();
    const double height = image.height();
    if (!(width > 0) || !(height > 0) || !(ratio > 0))
        return image;
    const double current = width / height;
    if (std::abs(current - ratio) < 0.001)
        return image;
    double x = 0, y = 0, w = width, h = height;
    if (current > ratio) {
        w = height * ratio;
        x = width / 2 - w / 2;
    } else {
        h = width / ratio;
        y = height / 2 - h / 2;
    }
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
    return cropToAspect(image, image.height() <= image.width() ? r : 1.0 / r);
}

std::optional<QString> runImageConversion(const QString& input, ImageOutputFormat format, int quality,
                                          ImageDimensionsPreset dimensions, bool preserveMetadata,
                                          bool removeBackground, const QString& output) {
    QImage image = readUpright(input);
    if (image.isNull())
        return std::nullopt;
    if (removeBackground) {
        if (std::optional<QImage> cutOut = ConversionExporter::removeBackground(image))
            image = std::move(*cutOut);
    }
    image = cropToPreset(image, dimensions);
    const int clamped = std::clamp(quality, 0, 100);
    QByteArray encoded;
    switch (format) {
    case ImageOutputFormat::heic:
        // Our HEIC files carry no colour profile: their pixels are sRGB.
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image.convertToColorSpace(QColorSpace::SRgb);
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
        buffer.close();
        encoded = withImageMetadata(input, encoded, preserveMetadata);
        break;
    }
    }
    // Written whole in one checked step, and on the disk before anything may replace a source with it.
    QFile::remove(output);
    if (encoded.isEmpty() || !FileOps::writeNew(output, encoded, 0666).ok())
        return std::nullopt;
    return output;
}

} // namespace ConversionExporter
