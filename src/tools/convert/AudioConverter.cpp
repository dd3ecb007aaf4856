/*
 * Turns the first audio stream of an input into a WAV, AIFF, M4A or MP3 file. The two public
 * conversions open the input, settle rate, channels and codec, and hand them to
 * transcodeAudioStream, which pushes packets through an AudioTrackEncoder into the output. MP3
 * takes one of two routes: lame reads the source file itself, or the decoded audio is written as
 * WAV into a pipe to lame. Rates that cannot be used become 0, which AudioTrackEncoder::open
 * refuses.
 */
#include "tools/convert/AudioConverter.h"

#include "tools/convert/AudioTrackEncoder.h"
#include "tools/convert/FFmpegSupport.h"
#include "tools/convert/LameEncoder.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace ConversionExporter {

namespace {

// Carries the first audio stream of an opened input into `out`, which has no stream yet.
bool transcodeAudioStream(ffmpeg::Input& input, int streamIndex, ffmpeg::Output& out,
                          const AudioTrackEncoder::Target& target, double durationSeconds,
                          const ConversionProgressCallback& onProgress) {
    // The order matters: open adds the stream to the output, begin needs that stream in place,
    // finish pushes out the audio still held back, and only then may the trailer be written. A
    // failed step skips the rest.
    AudioTrackEncoder encoder;
    if (!encoder.open(input->streams[streamIndex], target, out.get()) || !out.begin())
        return false;
    const bool read = input.readPackets([&](const AVPacket* packet) {
        // Packets of other streams are passed over with true, since false stands for a failure.
        if (packet->stream_index != streamIndex)
            return true;
        if (!encoder.sendPacket(packet))
            return false;
        // Without a known duration there is nothing to measure against, so no progress is
        // reported. The clamp keeps a last frame that runs past the stated duration from reporting
        // more than the whole.
        if (durationSeconds > 0 && onProgress)
            onProgress(std::clamp(encoder.decodedSeconds(), 0.0, durationSeconds), 1.0);
        return true;
    });
    return read && encoder.finish() && out.writeTrailer();
}

bool transcodeAudioStream(ffmpeg::Input& input, int streamIndex, const QString& output, const char* muxer,
                          const AudioTrackEncoder::Target& target, double durationSeconds,
                          const ConversionProgressCallback& onProgress) {
    // An old file is removed first, so the existence check at the end cannot be satisfied by a
    // leftover from an earlier run.
    QFile::remove(output);
    ffmpeg::Output out;
    return out.create(output, muxer) &&
           transcodeAudioStream(input, streamIndex, out, target, durationSeconds, onProgress) &&
           QFileInfo::exists(output);
}

// 16- and 24-bit PCM in WAV or AIFF, which lame reads itself, with one or two channels it keeps or mixes
// down (a mono source made stereo goes through the pipe).
bool lameReadsItself(const ffmpeg::Input& input, int stream, AudioChannels channels) {
    const AVCodecParameters* p = input->streams[stream]->codecpar;
    // A missing input format gives an empty name, which matches neither container and so selects
    // the pipe.
    const QByteArray container = input->iformat ? QByteArray(input->iformat->name) : QByteArray();
    const bool wav =
        container == "wav" && (p->codec_id == AV_CODEC_ID_PCM_S16LE || p->codec_id == AV_CODEC_ID_PCM_S24LE);
    const bool aiff =
        container == "aiff" && (p->codec_id == AV_CODEC_ID_PCM_S16BE || p->codec_id == AV_CODEC_ID_PCM_S24BE);
    const int count = p->ch_layout.nb_channels;
    // A second stream, such as a cover picture, also rules out direct reading. Stereo 16-bit WAV
    // passes; a 32-bit float WAV or a six-channel one does not.
    return (wav || aiff) && input->nb_streams == 1 && (count == 1 || count == 2) &&
           !(count == 1 && channels == AudioChannels::stereo);
}

// Rounds to the nearest hertz, so 22050.4 gives 22050. The upper bound keeps the value well inside
// int, and a NaN fails the first comparison and gives 0.
int wholeRate(double rate) {
    return rate > 0 && rate < 10'000'000 ? int(std::lround(rate)) : 0;
}

} // namespace

// An explicit choice wins over the source. Otherwise float sources of any width become 32-bit
// float, and integer ones are split at 16 bits: 8 and 16 give b16, while 20, 24 and 32 give b24.
AudioBitDepth resolveBitDepth(AudioBitDepth chosen, int sourceBits, bool sourceIsFloat) {
    if (chosen != AudioBitDepth::original)
        return chosen;
    if (sourceIsFloat)
        return AudioBitDepth::b32f;
    return sourceBits > 16 ? AudioBitDepth::b24 : AudioBitDepth::b16;
}

double targetSampleRate(AudioSampleRate chosen, const AudioSourceFormat& source) {
    switch (chosen) {
    case AudioSampleRate::original:
        return source.sampleRate;
    case AudioSampleRate::r44100:
        return 44100;
    case AudioSampleRate::r48000:
        return 48000;
    case AudioSampleRate::r88200:
        return 88200;
    case AudioSampleRate::r96000:
        return 96000;
    case AudioSampleRate::r192000:
        return 192000;
    }
    // Reached only by a value outside the enumerators; it then acts like original.
    return source.sampleRate;
}

int targetChannels(AudioChannels chosen, const AudioSourceFormat& source) {
    switch (chosen) {
    case AudioChannels::original:
        // Keeps the source's count, so six channels stay six, but never goes below one, because
        // the encoder refuses zero.
        return std::max(1, source.channels);
    case AudioChannels::mono:
        return 1;
    case AudioChannels::stereo:
        return 2;
    }
    return 2;
}

bool renderAudioToPCMFile(const QString& input, const QString& output, PcmContainer container,
                          double sampleRate, int channels, AudioBitDepth depth,
                          const ConversionProgressCallback& onProgress) {
    ffmpeg::Input in;
    if (!in.open(input))
        return false;
    const int stream = in.firstStream(AVMEDIA_TYPE_AUDIO);
    if (stream < 0)
        return false;
    // The container decides both the muxer and the byte order: AIFF gets big-endian samples, WAV
    // little-endian.
    const bool aiff = container == PcmContainer::aiff;
    return transcodeAudioStream(in, stream, output, aiff ? "aiff" : "wav",
                                {pcmCodec(depth, aiff), wholeRate(sampleRate), channels, 0},
                                in.durationSeconds(), onProgress);
}

std::optional<QString> convertAudioFile(const std::optional<QString>& lamePath, const QString& input,
                                        AudioOutputFormat format, AudioSampleRate sampleRate,
                                        AudioBitDepth bitDepth, AudioChannels channels, int mp3Bitrate,
                                        int aacBitrate, const QString& output,
                                        const ConversionProgressCallback& onProgress,
                                        const std::shared_ptr<LockedFlag>& cancel) {
    // The mp3 branch dereferences lamePath without asking again, so this test must stay ahead of
    // it.
    if ((format == AudioOutputFormat::mp3 && !lamePath) || !FFmpegLibrary::available())
        return std::nullopt;
    ffmpeg::Input in;
    // Set before open, so that the flag is in place from the first access to the input.
    in.setCancel(cancel);
    if (!in.open(input))
        return std::nullopt;
    const int stream = in.firstStream(AVMEDIA_TYPE_AUDIO);
    if (stream < 0)
        return std::nullopt;
    const AudioSourceFormat source = audioSourceFormat(in->streams[stream]);
    const double duration = in.durationSeconds();
    const int rate = wholeRate(targetSampleRate(sampleRate, source));
    const int count = targetChannels(channels, source);

    switch (format) {
    case AudioOutputFormat::wav:
    case AudioOutputFormat::aiff: {
        const bool aiff = format == AudioOutputFormat::aiff;
        const AudioBitDepth depth = resolveBitDepth(bitDepth, source.bitsPerChannel, source.isFloat);
        if (!transcodeAudioStream(in, stream, output, aiff ? "aiff" : "wav",
                                  {pcmCodec(depth, aiff), rate, count, 0}, duration, onProgress))
            return std::nullopt;
        return output;
    }
    case AudioOutputFormat::m4a: {
        // The bitrate is in thousands of bits per second: 192 becomes 192000. Zero must be refused
        // here, because a target bit rate of 0 leaves the encoder at its own default. The upper
        // limit, 2147483, keeps the product within int.
        if (aacBitrate <= 0 || aacBitrate > std::numeric_limits<int>::max() / 1000)
            return std::nullopt;
        // "ipod" is FFmpeg's name for the muxer that writes M4A files.
        if (!transcodeAudioStream(in, stream, output, "ipod",
                                  {AV_CODEC_ID_AAC, rate, count, int64_t(aacBitrate) * 1000}, duration,
                                  onProgress))
            return std::nullopt;
        return output;
    }
    case AudioOutputFormat::mp3: {
        // The progress follows the MP3 the encoder has written, not the decoder, which runs ahead.
        LameProgress progress(output, mp3Bitrate, duration, onProgress);
        // This looks only at stream parameters and reads no packets, so the pipe route below can
        // still decode `in` from its beginning.
        if (lameReadsItself(in, stream, channels)) {
            if (encodeFileWithLame(*lamePath, input, sampleRate, channels, mp3Bitrate, output, duration,
                                   &progress, cancel))
                return output;
            // A file lame refuses after all still converts through the pipe.
            if (cancel && cancel->value())
                return std::nullopt;
        }
        // The encoder reads a 16-bit WAV at the source's rate; it resamples and sets the channel mode.
        const int wavChannels = channels == AudioChannels::original ? (source.channels <= 1 ? 1 : 2)
                                                                    : targetChannels(channels, source);
        LamePipe lame(*lamePath, cancel);
        lame.setProgress(&progress);
        // Declared after `lame`, so it is destroyed first, while the pipe its I/O writes to still
        // exists.
        ffmpeg::Output wav;
        // The WAV has no file name, as its bytes go to lame's input through the custom I/O set
        // below.
        if (!lame.start(sampleRate, channels, mp3Bitrate, output) || !wav.create(QString(), "wav")) {
            lame.finish(false);
            return std::nullopt;
        }
        wav.setCustomIO(lame.io());
        // The empty callback keeps decoder progress from mixing with that of LameProgress. Calling
        // the inner overload also avoids the file removal and existence check, which need a path.
        const bool written = transcodeAudioStream(
            in, stream, wav, {AV_CODEC_ID_PCM_S16LE, wholeRate(source.sampleRate), wavChannels, 0}, duration,
            {});
        // finish is called even when writing failed, and is told so through `written`; the output
        // is returned only if it reports success.
        if (!lame.finish(written))
            return std::nullopt;
        return output;
    }
    }
    return std::nullopt;
}

} // namespace ConversionExporter
