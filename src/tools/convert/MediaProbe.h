#pragma once

#include "tools/convert/MediaInfo.h"

#include <QString>

#include <cstdint>
#include <optional>

// The descriptions of media files. Every probe is synchronous, never fails and may run on any thread.
namespace ConversionExporter {

// Images through Qt's readers, HEIC and HEIF through libheif.
MediaInfo probeImage(const QString& path);
// Audio and video through FFmpeg; a damaged file gives up within a few seconds.
MediaInfo probeAudioVisual(const QString& path, MediaType type);

// "PNG", "JPEG"…, from the reader's format or else the file's extension; " · Animated" for several images.
QString imageFormatName(const QByteArray& readerFormat, const QString& path, int imageCount);
std::optional<QString> colorModelName(const std::optional<QString>& model);
// Four-character codes, most significant byte first.
QString audioCodecName(uint32_t code);
QString videoCodecName(uint32_t code);
// "48 kHz", "44.1 kHz".
QString sampleRateText(double hertz);
QString channelsText(int count);
// "23.976 fps", "30 fps", "59.94 fps".
std::optional<QString> frameRateText(float nominal);
// "3:05"; minutes are never wrapped into hours.
QString durationText(double seconds);

} // namespace ConversionExporter
