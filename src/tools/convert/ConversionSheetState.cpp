/*
 * Moves option values between the stored settings, presets and the sheet, and answers the
 * questions the sheet asks before it starts a job. A sheet begins with fromDefaults, may be
 * altered by applyPreset, and can be written back through saveAsDefaults or makePreset. Settings
 * hold typed values, while presets hold raw enum values that have to be parsed again. The
 * functions keep no state, so a new option has to be added to each of these conversions that
 * should carry it.
 */
#include "tools/convert/ConversionSheetState.h"

#include "settings/AppSettings.h"

namespace ConversionSheetState {

// Six options have no stored default and start from constants here: bit depth, the two bit rates,
// resolution, preserveDuration and videoAsAudioOnly. saveAsDefaults leaves out the same six, so
// changes to them do not reach the next sheet.
ConversionOptions fromDefaults(const AppSettings& settings) {
    ConversionOptions o;
    o.audioFormat = settings.convDefaultAudioFormat();
    o.sampleRate = settings.convDefaultSampleRate();
    o.bitDepth = AudioBitDepth::original;
    o.channels = settings.convDefaultChannels();
    o.mp3Bitrate = 320;
    o.aacBitrate = 256;
    o.videoFormat = settings.convDefaultVideoFormat();
    o.proResProfile = settings.convDefaultProResProfile();
    o.videoCRF = settings.convDefaultVideoCRF();
    o.frameRate = settings.convDefaultFrameRate();
    o.resolution = VideoResolution::original;
    o.videoChannels = settings.convDefaultVideoChannels();
    // Differs from the struct's own initial value, which is false; a sheet's options therefore
    // don't equal a default-constructed ConversionOptions.
    o.preserveDuration = true;
    o.burnSubtitles = settings.convDefaultBurnSubtitles();
    o.videoAsAudioOnly = false;
    const ImageOutputFormat stored = settings.convDefaultImageFormat();
    // Fetched once and passed to both calls below, so the check and the fallback judge by the same
    // list.
    const std::optional<QStringList> writable = writableImageTypeIdentifiers();
    // The stored format may be one this system cannot write; the first available format then takes
    // its place. constFirst needs a non-empty list.
    o.imageFormat =
        imageFormatIsSupported(stored, writable) ? stored : availableImageFormats(writable).constFirst();
    o.imageQuality = clampedQuality(settings.convDefaultImageQuality());
    o.imageDimensions = settings.convDefaultImageDimensions();
    o.preserveImageMetadata = settings.convDefaultPreserveImageMetadata();
    o.removeImageBackground = settings.convDefaultRemoveImageBackground();
    o.outputMode = settings.convDefaultOutputMode();
    const QUrl folder = settings.convDefaultOutputFolder();
    // An empty URL in the settings means no folder. It becomes nullopt here, because
    // isFolderMissing tests only whether the optional holds a value.
    o.outputFolder = folder.isEmpty() ? std::nullopt : std::optional<QUrl>(folder);
    return o;
}

void saveAsDefaults(const ConversionOptions& o, AppSettings& settings) {
    settings.setConvDefaultAudioFormat(o.audioFormat);
    settings.setConvDefaultSampleRate(o.sampleRate);
    settings.setConvDefaultChannels(o.channels);
    settings.setConvDefaultVideoFormat(o.videoFormat);
    settings.setConvDefaultProResProfile(o.proResProfile);
    settings.setConvDefaultVideoCRF(o.videoCRF);
    settings.setConvDefaultFrameRate(o.frameRate);
    settings.setConvDefaultVideoChannels(o.videoChannels);
    settings.setConvDefaultBurnSubtitles(o.burnSubtitles);
    settings.setConvDefaultImageFormat(o.imageFormat);
    settings.setConvDefaultImageQuality(o.imageQuality);
    settings.setConvDefaultImageDimensions(o.imageDimensions);
    settings.setConvDefaultPreserveImageMetadata(o.preserveImageMetadata);
    settings.setConvDefaultRemoveImageBackground(o.removeImageBackground);
    settings.setConvDefaultOutputMode(o.outputMode);
    // The reverse of the reading in fromDefaults: no folder is stored as an empty URL, which comes
    // back as nullopt.
    settings.setConvDefaultOutputFolder(o.outputFolder.value_or(QUrl()));
}

namespace {

// Parses a preset's raw value and assigns it only when it names a case of E; otherwise the field
// keeps what it had.
template <typename E> void takeIfCase(E& field, const QString& raw) {
    if (const std::optional<E> value = enumFromRaw<E>(raw))
        field = *value;
}

} // namespace

// Works on top of the current options, so the result can depend on what was set before: an unknown
// raw value mostly leaves the old choice in place. The output folder is not touched, since presets
// don't carry one.
void applyPreset(ConversionOptions& o, const ConversionPreset& p) {
    // Audio format and sample rate fall back to fixed values instead of keeping the current ones:
    // with MP3 selected, an unknown format in the preset gives WAV.
    o.audioFormat = enumFromRaw<AudioOutputFormat>(p.audioFormat).value_or(AudioOutputFormat::wav);
    o.sampleRate = enumFromRaw<AudioSampleRate>(p.sampleRate).value_or(AudioSampleRate::original);
    takeIfCase(o.bitDepth, p.bitDepth);
    takeIfCase(o.channels, p.channels);
    o.mp3Bitrate = int(p.mp3Bitrate);
    o.aacBitrate = int(p.aacBitrate);
    takeIfCase(o.videoFormat, p.videoFormat);
    takeIfCase(o.proResProfile, p.proResProfile);
    takeIfCase(o.videoCRF, p.videoCRF);
    takeIfCase(o.frameRate, p.frameRate);
    takeIfCase(o.resolution, p.resolution);
    takeIfCase(o.videoChannels, p.videoChannels);
    o.preserveDuration = p.preserveDuration;
    o.burnSubtitles = p.burnSubtitles;
    o.videoAsAudioOnly = p.videoAsAudioOnly;
    // The parse result is tested first, so the format is dereferenced only when there is one. If
    // either test fails, the current image format stays.
    if (const auto format = enumFromRaw<ImageOutputFormat>(p.imageFormat);
        format && imageFormatIsSupported(*format))
        o.imageFormat = *format;
    o.imageQuality = clampedQuality(p.imageQuality);
    // Dimensions go through their own converter for stored values rather than takeIfCase; with no
    // result the current preset stays.
    if (const auto dimensions = imageDimensionsFromStoredValue(p.imageDimensions))
        o.imageDimensions = *dimensions;
    o.preserveImageMetadata = p.preserveImageMetadata;
    o.removeImageBackground = p.removeImageBackground;
    takeIfCase(o.outputMode, p.outputMode);
}

// The counterpart of applyPreset: enums are written with rawValue, which enumFromRaw reads back
// there. A field added to one must be added to the other, or it is lost on the round trip.
ConversionPreset makePreset(const ConversionOptions& o, const QString& name) {
    ConversionPreset p;
    // The id tells presets apart, so two may share a name.
    p.id = QUuid::createUuid();
    p.name = name;
    p.audioFormat = rawValue(o.audioFormat);
    p.sampleRate = rawValue(o.sampleRate);
    p.bitDepth = rawValue(o.bitDepth);
    p.channels = rawValue(o.channels);
    p.mp3Bitrate = o.mp3Bitrate;
    p.aacBitrate = o.aacBitrate;
    p.videoFormat = rawValue(o.videoFormat);
    p.proResProfile = rawValue(o.proResProfile);
    p.videoCRF = rawValue(o.videoCRF);
    p.frameRate = rawValue(o.frameRate);
    p.resolution = rawValue(o.resolution);
    p.videoChannels = rawValue(o.videoChannels);
    p.preserveDuration = o.preserveDuration;
    p.burnSubtitles = o.burnSubtitles;
    p.videoAsAudioOnly = o.videoAsAudioOnly;
    p.imageFormat = rawValue(o.imageFormat);
    p.imageQuality = o.imageQuality;
    p.imageDimensions = rawValue(o.imageDimensions);
    p.preserveImageMetadata = o.preserveImageMetadata;
    p.removeImageBackground = o.removeImageBackground;
    p.outputMode = rawValue(o.outputMode);
    return p;
}

bool needsMP3Encoder(const QList<ResolvedMediaFile>& files, const ConversionOptions& options) {
    if (options.audioFormat != AudioOutputFormat::mp3)
        return false;
    for (const ResolvedMediaFile& file : files) {
        // With MP3 chosen, a list of one video needs the encoder only if videoAsAudioOnly is set.
        // Images never count, and an empty list gives false.
        if (file.type == MediaType::audio || (file.type == MediaType::video && options.videoAsAudioOnly))
            return true;
    }
    return false;
}

// Kinds with a count of zero are left out: 1, 0, 3 gives "1 audio, 3 image", and three zeros give
// an empty string.
QString summaryText(qsizetype audio, qsizetype video, qsizetype image) {
    QStringList parts;
    if (audio > 0)
        parts.append(QString::number(audio) + QStringLiteral(" audio"));
    if (video > 0)
        parts.append(QString::number(video) + QStringLiteral(" video"));
    if (image > 0)
        parts.append(QString::number(image) + QStringLiteral(" image"));
    return parts.join(QStringLiteral(", "));
}

QString convertButtonText(qsizetype fileCount) {
    // Only exactly one is singular, so zero reads "Convert 0 Files".
    return QStringLiteral("Convert ") + QString::number(fileCount) +
           (fileCount == 1 ? QStringLiteral(" File") : QStringLiteral(" Files"));
}

// Tests only that a folder was chosen, not that it exists. Ask again after applyPreset, which can
// switch from overwrite to a folder mode without supplying a folder.
bool isFolderMissing(const ConversionOptions& options) {
    return options.outputMode != ConversionOutputMode::overwrite && !options.outputFolder;
}

int clampedQuality(qint64 value) {
    // Clamps in 64 bits before narrowing: 4294967297 gives 100, whereas casting first would
    // typically turn it into 1.
    return int(std::clamp<qint64>(value, 0, 100));
}

} // namespace ConversionSheetState
