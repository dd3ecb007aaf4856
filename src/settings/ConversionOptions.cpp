/*
 * Works out which image formats can be offered and reads stored dimension values. Qt's writer MIME
 * types and the HEIC check become a list of type identifiers, and a format counts as supported
 * when its raw value is in that list. The overloads without a list build a new one and pass it on.
 */
#include "settings/ConversionOptions.h"

#include "platform/HeifLibrary.h"
#include "platform/UTType.h"

#include <QImageWriter>

std::optional<QStringList> writableImageTypeIdentifiers() {
    QStringList identifiers;
    for (const QByteArray& mime : QImageWriter::supportedMimeTypes()) {
        const QString identifier = UTType::identifierForMimeType(QString::fromLatin1(mime));
        // Several MIME types may share one identifier, and some may have none; the list keeps each
        // identifier once.
        if (!identifier.isEmpty() && !identifiers.contains(identifier))
            identifiers.append(identifier);
    }
    const QString heic = UTType::identifierForMimeType(QStringLiteral("image/heic"));
    // HEIC is added through libheif only if Qt's own writers have not already supplied it.
    if (HeifLibrary::canEncodeHevc() && !identifiers.contains(heic))
        identifiers.append(heic);
    return identifiers;
}

bool imageFormatIsSupported(ImageOutputFormat format, const std::optional<QStringList>& writable) {
    if (!writable)
        return true;
    return writable->contains(rawValue(format));
}

bool imageFormatIsSupported(ImageOutputFormat format) {
    return imageFormatIsSupported(format, writableImageTypeIdentifiers());
}

QList<ImageOutputFormat> availableImageFormats(const std::optional<QStringList>& writable) {
    QList<ImageOutputFormat> formats;
    for (ImageOutputFormat format : allCases<ImageOutputFormat>()) {
        if (imageFormatIsSupported(format, writable))
            formats.append(format);
    }
    // An empty result is replaced as a whole, so callers can take the first entry without
    // checking.
    if (formats.isEmpty())
        return {ImageOutputFormat::png, ImageOutputFormat::jpeg, ImageOutputFormat::tiff};
    return formats;
}

QList<ImageOutputFormat> availableImageFormats() {
    return availableImageFormats(writableImageTypeIdentifiers());
}

std::optional<ImageDimensionsPreset> imageDimensionsFromStoredValue(QStringView stored) {
    // Matching is by exact text, with no arithmetic on the ratio: "1920:1080" reads as
    // sixteenByNine because it has its own row, while "8:6" gives nullopt although it equals 4:3.
    static constexpr std::array<std::pair<const char16_t*, ImageDimensionsPreset>, 14> table{{
        {u"original", ImageDimensionsPreset::original},
        {u"square", ImageDimensionsPreset::square},
        {u"1:1", ImageDimensionsPreset::square},
        {u"3:2", ImageDimensionsPreset::threeByTwo},
        {u"2:3", ImageDimensionsPreset::threeByTwo},
        {u"4:3", ImageDimensionsPreset::fourByThree},
        {u"3:4", ImageDimensionsPreset::fourByThree},
        {u"5:4", ImageDimensionsPreset::fiveByFour},
        {u"4:5", ImageDimensionsPreset::fiveByFour},
        {u"16:9", ImageDimensionsPreset::sixteenByNine},
        {u"9:16", ImageDimensionsPreset::sixteenByNine},
        {u"3840:2160", ImageDimensionsPreset::sixteenByNine},
        {u"1920:1080", ImageDimensionsPreset::sixteenByNine},
        {u"1280:720", ImageDimensionsPreset::sixteenByNine},
    }};
    for (const auto& [text, preset] : table) {
        if (stored == QStringView(text))
            return preset;
    }
    return std::nullopt;
}
