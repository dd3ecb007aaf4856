#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/LockedFlag.h"
#include "tools/convert/MediaDiscovery.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ShelfProgressState;

// The option values one conversion job converts with.
struct ConversionOptions final {
    AudioOutputFormat audioFormat = AudioOutputFormat::wav;
    AudioSampleRate sampleRate = AudioSampleRate::original;
    AudioBitDepth bitDepth = AudioBitDepth::original;
    AudioChannels channels = AudioChannels::original;
    int mp3Bitrate = 320; // kbit/s
    int aacBitrate = 256; // kbit/s
    VideoOutputFormat videoFormat = VideoOutputFormat::h264;
    ProResProfile proResProfile = ProResProfile::p422;
    VideoQualityCRF videoCRF = VideoQualityCRF::high;
    VideoFrameRate frameRate = VideoFrameRate::original;
    VideoResolution resolution = VideoResolution::original;
    AudioChannels videoChannels = AudioChannels::original;
    bool preserveDuration = false;
    bool burnSubtitles = false;
    bool videoAsAudioOnly = false;
    ImageOutputFormat imageFormat = ImageOutputFormat::png;
    int imageQuality = 90;
    ImageDimensionsPreset imageDimensions = ImageDimensionsPreset::original;
    bool preserveImageMetadata = true;
    bool removeImageBackground = false;
    ConversionOutputMode outputMode = ConversionOutputMode::flatFolder;
    std::optional<QUrl> outputFolder;
};

// Everything one conversion job receives.
struct ConversionRequest final {
    QList<ResolvedMediaFile> files;
    ConversionOptions options;
    QUrl tempFolder; // from ConversionExporter::makeTempFolder
    std::optional<QString> lamePath;
    std::shared_ptr<LockedFlag> cancelFlag = std::make_shared<LockedFlag>();
    QPointer<ShelfProgressState> progress;
    QString sourceShelfName;
    std::function<void()> onCancel;
    // The placed outputs in file order, and the sources that produced them (for taking only those off
    // the shelf). Called on the main thread when the job ends without a cancellation.
    std::function<void(const QList<QUrl>& outputs, const QList<QUrl>& convertedSources)> onComplete;
};

// The media conversion engine's job: converts the files one after another, places the outputs,
// drives the shelf's progress ring and posts the completion notification.
namespace ConversionExporter {

// Starts the job on the main thread's event loop; it ends through onComplete or onCancel. Files are
// converted one at a time on a worker thread; a cancellation takes effect between files.
void exportFiles(ConversionRequest request);

// A new scratch folder "BrimvaleApp/ConversionTemp/<UUID>" in the application-support folder. The
// first call of a run removes the scratch folders that an earlier, crashed run left behind.
QUrl makeTempFolder();
// Whether `path` is one of our scratch folders, and so safe to remove with everything in it.
bool isScratchFolder(const QString& path);
// The LAME encoder: our own libexec folder first, then /usr/bin and /usr/local/bin; none when missing.
std::optional<QString> lamePath();

QString outputExtension(MediaType effectiveKind, const ConversionOptions& options);
// The temporary output of a file inside the scratch folder.
QString outputFileName(const QString& tempFolder, const QString& relativePath, const QString& extension);
// The final place of an output. mirrorTree creates the mirrored folders; none when they would leave
// the output folder (a ".." piece, a folder link) or cannot be made.
std::optional<QString> destinationURL(const QString& relativePath, const QString& extension,
                                      const QString& source, ConversionOutputMode mode,
                                      const std::optional<QString>& outputFolder);
// Moves the temporary output into place, never over a file that is not the source itself; numbered
// names (" 2", " 3"…) avoid every collision. The source is removed (overwrite) only once the output is
// in place. The final path, or none.
std::optional<QString> placeOutput(const QString& temporary, const QString& destination,
                                   ConversionOutputMode mode, const QString& source);
QString uniqueURL(const QString& path);
// "~5s remaining", "~1:00 remaining", "" for 5 seconds or less.
QString etaText(double seconds);
// The completion notification's texts.
QString completionTitle();
// When no file gave an output and some failed.
QString failureTitle();
// The outputs' line (none when there are none), then "2 files could not be converted: a.png, b.wav (…)".
QString completionBody(qsizetype outputCount, const QString& sourceShelfName,
                       const QStringList& failures = {});

} // namespace ConversionExporter
