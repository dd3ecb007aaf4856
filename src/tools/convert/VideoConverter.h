#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/AudioConverter.h"

#include <QString>

#include <optional>

// Video with FFmpeg's libraries: the first video stream decoded, turned upright by its display matrix,
// fitted and converted by libavfilter, encoded as H.264 High (yuv420p, 'avc1') or HEVC ('hvc1') in
// MPEG-4 or as ProRes in QuickTime; the first audio stream carried along as AAC or PCM.
namespace ConversionExporter {

// Blocking; run it off the main thread. The written `output`, or none. A set `cancel` stops it at the
// next read.
std::optional<QString> convertVideoFile(const QString& input, VideoOutputFormat format,
                                        ProResProfile proResProfile, VideoQualityCRF quality,
                                        VideoFrameRate frameRate, VideoResolution resolution,
                                        bool preserveDuration, bool burnSubtitles,
                                        AudioOutputFormat audioFormat, AudioSampleRate sampleRate,
                                        AudioBitDepth bitDepth, AudioChannels videoChannels, int aacBitrate,
                                        const QString& output, const ConversionProgressCallback& onProgress,
                                        const std::shared_ptr<LockedFlag>& cancel = {});

// A subtitle file beside the source with its base name: .srt, .ass, .ssa or .vtt, in that order.
std::optional<QString> findSidecarSubtitle(const QString& source);

} // namespace ConversionExporter
