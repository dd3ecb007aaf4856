#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/LockedFlag.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Seconds of the file's media done so far, and media seconds per wall-clock second (1.0 when not
// measured). Called on the converter's thread.
using ConversionProgressCallback = std::function<void(double current, double speed)>;

// What is known of a source's audio stream, with fixed defaults for what it does not say.
struct AudioSourceFormat final {
    double sampleRate = 44100;
    int channels = 2;
    int bitsPerChannel = 16;
    bool isFloat = false;
};

// Audio conversion with FFmpeg's libraries: the first audio stream of any file FFmpeg reads, decoded,
// resampled and mixed by libswresample, written as WAV or AIFF PCM or as AAC in M4A; MP3 through LAME.
namespace ConversionExporter {

// Blocking; run it off the main thread. The written `output`, or none. A set `cancel` stops the decoder
// at its next read and kills the LAME encoder's process group.
std::optional<QString> convertAudioFile(const std::optional<QString>& lamePath, const QString& input,
                                        AudioOutputFormat format, AudioSampleRate sampleRate,
                                        AudioBitDepth bitDepth, AudioChannels channels, int mp3Bitrate,
                                        int aacBitrate, const QString& output,
                                        const ConversionProgressCallback& onProgress,
                                        const std::shared_ptr<LockedFlag>& cancel = {});

AudioBitDepth resolveBitDepth(AudioBitDepth chosen, int sourceBits, bool sourceIsFloat);
double targetSampleRate(AudioSampleRate chosen, const AudioSourceFormat& source);
int targetChannels(AudioChannels chosen, const AudioSourceFormat& source);

enum class PcmContainer { wav, aiff };
// Renders the first audio stream of `input` to PCM at the given rate, channels and depth; false on failure.
bool renderAudioToPCMFile(const QString& input, const QString& output, PcmContainer container,
                          double sampleRate, int channels, AudioBitDepth depth,
                          const ConversionProgressCallback& onProgress);

} // namespace ConversionExporter
