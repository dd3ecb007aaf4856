/*
 * Converts a conversion preset to and from its JSON record. Reading first collects all keys,
 * refusing the record if a required one is missing or one that is present has the wrong type, and
 * only then fills in defaults and normalises the image values. Writing puts out every key, so a
 * record that lacked the optional ones has them after one round trip.
 */
#include "model/ConversionPreset.h"

#include "model/JsonFields.h"
#include "platform/JsonCodec.h"
#include "settings/ConversionOptions.h"

#include <algorithm>

std::optional<ConversionPreset> ConversionPreset::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ConversionPreset p;
    using F = JsonFields;
    // Optional keys are read into locals because readOptional() empties its target when the key is
    // absent; the defaults can then be applied in one place below.
    std::optional<QUuid> id;
    std::optional<QString> imageFormat;
    std::optional<qint64> imageQuality;
    std::optional<QString> imageDimensions;
    std::optional<bool> preserveMetadata;
    std::optional<bool> removeBackground;
    // Optional does not mean lenient: an "imageQuality" of "90" as text, or of 90.5, fails the
    // whole record, while a missing or null one passes.
    const bool ok =
        F::readOptional(o, QLatin1String("id"), JsonCodec::readUuid, id) &&
        F::readRequired(o, "name", F::readString, p.name) &&
        F::readRequired(o, "audioFormat", F::readString, p.audioFormat) &&
        F::readRequired(o, "sampleRate", F::readString, p.sampleRate) &&
        F::readRequired(o, "bitDepth", F::readString, p.bitDepth) &&
        F::readRequired(o, "channels", F::readString, p.channels) &&
        F::readRequired(o, "mp3Bitrate", F::readInt64, p.mp3Bitrate) &&
        F::readRequired(o, "aacBitrate", F::readInt64, p.aacBitrate) &&
        F::readRequired(o, "videoFormat", F::readString, p.videoFormat) &&
        F::readRequired(o, "proResProfile", F::readString, p.proResProfile) &&
        F::readRequired(o, "videoCRF", F::readString, p.videoCRF) &&
        F::readRequired(o, "frameRate", F::readString, p.frameRate) &&
        F::readRequired(o, "resolution", F::readString, p.resolution) &&
        F::readRequired(o, "videoChannels", F::readString, p.videoChannels) &&
        F::readRequired(o, "preserveDuration", F::readBool, p.preserveDuration) &&
        F::readRequired(o, "burnSubtitles", F::readBool, p.burnSubtitles) &&
        F::readRequired(o, "videoAsAudioOnly", F::readBool, p.videoAsAudioOnly) &&
        F::readOptional(o, QLatin1String("imageFormat"), F::readString, imageFormat) &&
        F::readOptional(o, QLatin1String("imageQuality"), F::readInt64, imageQuality) &&
        F::readOptional(o, QLatin1String("imageDimensions"), F::readString, imageDimensions) &&
        F::readOptional(o, QLatin1String("preserveImageMetadata"), F::readBool, preserveMetadata) &&
        F::readOptional(o, QLatin1String("removeImageBackground"), F::readBool, removeBackground) &&
        F::readRequired(o, "outputMode", F::readString, p.outputMode);
    if (!ok)
        return std::nullopt;
    // A record without an id gets a different one at each reading until it has been written back
    // with toJson().
    p.id = id ? *id : QUuid::createUuid();
    // These fallbacks repeat the initial values of the struct's fields and have to change together
    // with them, or a preset read from an older record would differ from a newly made one.
    p.imageFormat = imageFormat.value_or(QStringLiteral("public.png"));
    // 150 becomes 100, -5 becomes 0 and a missing value becomes 90. Out-of-range numbers are
    // corrected here, not refused.
    p.imageQuality = std::clamp<qint64>(imageQuality.value_or(90), 0, 100);
    // Unlike the other option texts, which are kept as read, this one passes through the enum and
    // back, so the field can differ from the stored spelling. Text the lookup does not know ends
    // as `original` and does not fail the record.
    const auto dimensions = imageDimensionsFromStoredValue(imageDimensions.value_or(QString()));
    p.imageDimensions = rawValue(dimensions.value_or(ImageDimensionsPreset::original));
    p.preserveImageMetadata = preserveMetadata.value_or(true);
    p.removeImageBackground = removeBackground.value_or(false);
    return p;
}

// Values go out as they are in memory; the clamping and normalising happen only in fromJson().
QJsonObject ConversionPreset::toJson() const {
    return QJsonObject{
        {QLatin1String("id"), JsonCodec::writeUuid(id)},
        {QLatin1String("name"), name},
        {QLatin1String("audioFormat"), audioFormat},
        {QLatin1String("sampleRate"), sampleRate},
        {QLatin1String("bitDepth"), bitDepth},
        {QLatin1String("channels"), channels},
        {QLatin1String("mp3Bitrate"), mp3Bitrate},
        {QLatin1String("aacBitrate"), aacBitrate},
        {QLatin1String("videoFormat"), videoFormat},
        {QLatin1String("proResProfile"), proResProfile},
        {QLatin1String("videoCRF"), videoCRF},
        {QLatin1String("frameRate"), frameRate},
        {QLatin1String("resolution"), resolution},
        {QLatin1String("videoChannels"), videoChannels},
        {QLatin1String("preserveDuration"), preserveDuration},
        {QLatin1String("burnSubtitles"), burnSubtitles},
        {QLatin1String("videoAsAudioOnly"), videoAsAudioOnly},
        {QLatin1String("imageFormat"), imageFormat},
        {QLatin1String("imageQuality"), imageQuality},
        {QLatin1String("imageDimensions"), imageDimensions},
        {QLatin1String("preserveImageMetadata"), preserveImageMetadata},
        {QLatin1String("removeImageBackground"), removeImageBackground},
        {QLatin1String("outputMode"), outputMode},
    };
}
