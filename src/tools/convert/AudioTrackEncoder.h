#pragma once

#include "tools/convert/AudioConverter.h"
#include "tools/convert/FFmpegSupport.h"

#include <functional>
#include <optional>

// One audio stream of an input carried into an output file: decoded, resampled and mixed by
// libswresample, encoded and handed to the muxer. Shared by the audio and the video converter.
class AudioTrackEncoder final {
public:
    struct Target {
        AVCodecID codec = AV_CODEC_ID_PCM_S16LE;
        int sampleRate = 44100;
        int channels = 2;
        int64_t bitRate = 0; // for AAC
    };

    // Adds the output stream; false when the decoder or the encoder refuses (the stream is then unusable
    // and the caller leaves the output without audio or fails).
    // `originMicroseconds`: the input's start, from which the output's audio keeps its offset; none
    // starts the audio at 0.
    bool open(const AVStream* source, const Target& target, AVFormatContext* output,
              std::optional<int64_t> originMicroseconds = std::nullopt);
    int outputStreamIndex() const { return m_stream ? m_stream->index : -1; }
    // One packet of the source stream; false on a decoding, encoding or writing error.
    bool sendPacket(const AVPacket* packet);
    // Drains decoder, resampler and encoder.
    bool finish();
    // Seconds of the source decoded so far.
    double decodedSeconds() const { return m_decodedSeconds; }

private:
    bool resampleAndQueue(const AVFrame* frame);
    bool encodeQueued(bool flush);
    bool encode(AVFrame* frame);

    const AVStream* m_source = nullptr;
    AVFormatContext* m_output = nullptr;
    AVStream* m_stream = nullptr;
    ffmpeg::CodecContext m_decoder;
    ffmpeg::CodecContext m_encoder;
    ffmpeg::Swr m_swr;
    ffmpeg::AudioFifo m_fifo;
    int m_frameSize = 4096;
    int64_t m_samplesEncoded = 0;
    std::optional<int64_t> m_origin;
    bool m_started = false;
    double m_decodedSeconds = 0;
};

// The source format of an audio stream, with the defaults for what it leaves unsaid.
AudioSourceFormat audioSourceFormat(const AVStream* stream);
// The PCM codec of a depth in a byte order.
AVCodecID pcmCodec(AudioBitDepth depth, bool bigEndian);
