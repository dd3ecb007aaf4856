#pragma once

#include "tools/convert/FFmpegLibrary.h"
#include "tools/convert/LockedFlag.h"

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Owners for FFmpeg's objects, and the opening of a media file that cannot hang on a damaged one.
namespace ffmpeg {

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { ffmpeg::lib().avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { ffmpeg::lib().av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { ffmpeg::lib().av_packet_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { ffmpeg::lib().swr_free(&s); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { ffmpeg::lib().avfilter_graph_free(&g); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const;
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Swr = std::unique_ptr<SwrContext, SwrDeleter>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

inline Frame makeFrame() {
    return Frame(ffmpeg::lib().av_frame_alloc());
}
inline Packet makePacket() {
    return Packet(ffmpeg::lib().av_packet_alloc());
}

// An opened media file. While it is being probed, reads give up after a time limit, so a damaged or
// endless file cannot hold the caller; conversions read without limit.
class Input final {
public:
    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Opens and probes `path`; false when it is no media file FFmpeg can read.
    bool open(const QString& path, int64_t probeTimeLimitMicroseconds = 10'000'000);
    AVFormatContext* get() const { return m_context; }
    AVFormatContext* operator->() const { return m_context; }
    // The first stream of that kind (attached cover pictures are not video), or -1.
    int firstStream(AVMediaType type) const;
    // The file's duration in seconds, 0 when it is unknown or not above 0.
    double durationSeconds() const;
    // A set flag ends every read at once (quitting, a cancelled job).
    void setCancel(std::shared_ptr<LockedFlag> cancel);
    // Reads every packet of the file in order; false on a read error, a cancellation or when `onPacket`
    // fails.
    bool readPackets(const std::function<bool(const AVPacket*)>& onPacket);
    // The rotation of a video stream's display matrix in whole degrees clockwise (0, 90, 180, 270).
    int clockwiseRotation(int stream) const;

private:
    struct Interrupt {
        std::atomic<int64_t> deadline{INT64_MAX};
        std::shared_ptr<LockedFlag> cancel;
    };
    static int interrupted(void* opaque);
    AVFormatContext* m_context = nullptr;
    std::unique_ptr<Interrupt> m_interrupt = std::make_unique<Interrupt>();
};

// An opened decoder for one stream of an input; threads as many as the machine has.
CodecContext openDecoder(const AVStream* stream);

// Sends one packet to a decoder (none: drain it) and hands each decoded frame to `onFrame`, which owns
// the frame's data until it returns. Damaged data is skipped, as players do. False on an error.
bool decodePacket(AVCodecContext* decoder, const AVPacket* packet,
                  const std::function<bool(AVFrame*)>& onFrame);
// Sends one frame to an encoder (none: drain it) and writes each packet to `stream` of `output`.
bool encodeFrame(AVCodecContext* encoder, AVFrame* frame, AVFormatContext* output, AVStream* stream);

// The output file of a conversion; its file is closed and the context freed on destruction.
class Output final {
public:
    Output() = default;
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool create(const QString& path, const char* muxer);
    // Writes through `io` (the caller's, which outlives this output) instead of opening a file.
    void setCustomIO(AVIOContext* io);
    AVFormatContext* get() const { return m_context; }
    AVFormatContext* operator->() const { return m_context; }
    // Opens the file and writes the header; false on any error.
    bool begin();
    // Writes the trailer and closes the file; false when any of it failed to reach the file.
    bool writeTrailer();

private:
    AVFormatContext* m_context = nullptr;
    bool m_opened = false;
    bool m_customIO = false;
};

// Uncompressed PCM audio: FFmpeg numbers its codecs first among the audio ones, before ADPCM.
constexpr bool isPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The four bytes of a code as macOS writes it ("avc1" most significant first) from FFmpeg's tag.
uint32_t fourCCFromTag(uint32_t tag);
constexpr uint32_t fourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

} // namespace ffmpeg
