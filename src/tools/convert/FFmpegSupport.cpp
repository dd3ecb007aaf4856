/*
 * Reads, decodes, encodes and writes media through the FFmpeg function table, reporting failure as
 * false or an empty owner. Input::open must succeed before streams, duration or packets are asked
 * for, since those methods use the context unchecked. Packets then go from readPackets through
 * decodePacket to a frame callback, and encodeFrame sends frames on to the muxer. An Output is
 * used in the order create, perhaps setCustomIO, begin, the frames, writeTrailer. Interrupt is
 * shared between an Input and FFmpeg's callback, and can stop a blocking read.
 */
#include "tools/convert/FFmpegSupport.h"

#include <QFile>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/time.h>
}

#include <cmath>
#include <mutex>

namespace ffmpeg {

void FifoDeleter::operator()(AVAudioFifo* f) const {
    ffmpeg::lib().av_audio_fifo_free(f);
}

namespace {

// A WAV or AIFF of plain PCM says in its header all that reading its first seconds would tell, so the
// probe need not decode them.
bool headerDescribesAll(const AVFormatContext* context) {
    // The demuxer's whole name is compared, so other containers, even ones that also hold PCM,
    // take the full probe.
    const QByteArray container = context->iformat ? QByteArray(context->iformat->name) : QByteArray();
    if ((container != "wav" && container != "aiff") || context->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        const AVCodecParameters* p = s->codecpar;
        // One stream that fails any of these tests sends the whole file to the full probe, for
        // example a cover picture beside the sound or a length the header leaves out.
        if (p->codec_type != AVMEDIA_TYPE_AUDIO || !isPcm(p->codec_id) || p->sample_rate <= 0 ||
            p->ch_layout.nb_channels <= 0 || s->duration == AV_NOPTS_VALUE || s->duration <= 0 ||
            s->time_base.num <= 0 || s->time_base.den <= 0)
            return false;
    }
    return true;
}

} // namespace

Input::~Input() {
    if (m_context)
        ffmpeg::lib().avformat_close_input(&m_context);
}

int Input::interrupted(void* opaque) {
    // FFmpeg calls this while it waits on input, and a result of 1 aborts the read. A cancel flag
    // counts at any time; the deadline is a point on the same clock, not a span, and INT64_MAX
    // switches it off.
    const Interrupt* interrupt = static_cast<const Interrupt*>(opaque);
    if (interrupt->cancel && interrupt->cancel->value())
        return 1;
    return ffmpeg::lib().av_gettime_relative() > interrupt->deadline.load() ? 1 : 0;
}

void Input::setCancel(std::shared_ptr<LockedFlag> cancel) {
    // The callback reads the flag through the same Interrupt object, so it can be set before or
    // after open(). The pointer is replaced without a lock, so set it while no read is running.
    m_interrupt->cancel = std::move(cancel);
}

bool Input::open(const QString& path, int64_t probeTimeLimitMicroseconds) {
    if (!FFmpegLibrary::available())
        return false;
    // Damaged files and refused settings are expected here; they end as a missing output, not as
    // lines on the terminal.
    static std::once_flag quiet;
    // The log level belongs to the whole process, so one call serves all inputs. It has to follow
    // the available() check, as it goes through the table.
    std::call_once(quiet, [] { ffmpeg::lib().av_log_set_level(AV_LOG_FATAL); });
    // Lets an Input be opened again: an earlier context is closed first, and a null one is left
    // alone.
    ffmpeg::lib().avformat_close_input(&m_context);
    m_context = ffmpeg::lib().avformat_alloc_context();
    if (!m_context)
        return false;
    // Set before the file is opened, because the callback is already asked during opening. The
    // default of 10,000,000 microseconds gives 10 seconds from now.
    m_interrupt->deadline.store(ffmpeg::lib().av_gettime_relative() + probeTimeLimitMicroseconds);
    m_context->interrupt_callback = {&Input::interrupted, m_interrupt.get()};
    // A bounded look at the start of the file is enough to describe it.
    m_context->probesize = 10 * 1024 * 1024;
    // This limits how much media time is analysed, 10 seconds of content, and is separate from the
    // deadline, which limits the waiting.
    m_context->max_analyze_duration = 10 * AV_TIME_BASE;
    const QByteArray native = QFile::encodeName(path);
    if (ffmpeg::lib().avformat_open_input(&m_context, native.constData(), nullptr, nullptr) < 0) {
        m_context = nullptr; // freed by avformat_open_input on failure
        return false;
    }
    const bool found =
        headerDescribesAll(m_context) || ffmpeg::lib().avformat_find_stream_info(m_context, nullptr) >= 0;
    // Lifted whether or not the probe succeeded; from here on only the cancel flag interrupts a
    // read. After a failed probe the context stays until the next open() or the destructor closes
    // it.
    m_interrupt->deadline.store(INT64_MAX);
    return found;
}

int Input::firstStream(AVMediaType type) const {
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream* s = m_context->streams[i];
        if (s->codecpar->codec_type != type)
            continue;
        if (type == AVMEDIA_TYPE_VIDEO && (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        return int(i);
    }
    return -1;
}

double Input::durationSeconds() const {
    if (m_context->duration != AV_NOPTS_VALUE && m_context->duration > 0)
        return double(m_context->duration) / AV_TIME_BASE;
    // Without a duration for the container the longest stream counts: 441000 ticks at a time base
    // of 1/44100 make 10 seconds. A zero denominator could give infinity, which is returned as 0,
    // unknown.
    double longest = 0;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream* s = m_context->streams[i];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            longest = std::max(longest, double(s->duration) * av_q2d(s->time_base));
    }
    return std::isfinite(longest) ? longest : 0;
}

bool Input::readPackets(const std::function<bool(const AVPacket*)>& onPacket) {
    Packet packet = makePacket();
    for (;;) {
        const int read = ffmpeg::lib().av_read_frame(m_context, packet.get());
        if (read == AVERROR_EOF)
            return true;
        if (read < 0)
            return false;
        const bool ok = onPacket(packet.get());
        // The one packet is reused, so its data is released after each callback, also after a
        // failed one. A callback that keeps the data must take its own reference.
        ffmpeg::lib().av_packet_unref(packet.get());
        if (!ok)
            return false;
    }
}

int Input::clockwiseRotation(int stream) const {
    if (stream < 0)
        return 0;
    size_t size = 0;
    const uint8_t* matrix =
        ffmpeg::lib().av_stream_get_side_data(m_context->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The rotation call reads a 3 by 3 matrix of 32-bit numbers, 36 bytes, so shorter side data is
    // ignored.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // The matrix's angle runs counter-clockwise; rounded to the nearest quarter turn.
    const double angle = -ffmpeg::lib().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(angle))
        return 0;
    // A quarter turn counter-clockwise gives an angle of -90, then -1, and after adding 4 the
    // result is 3, or 270 degrees clockwise. The addition is needed because % keeps the sign in
    // C++.
    int quarter = int(std::lround(angle / 90.0)) % 4;
    if (quarter < 0)
        quarter += 4;
    return quarter * 90;
}

CodecContext openDecoder(const AVStream* stream) {
    const AVCodec* codec = ffmpeg::lib().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    CodecContext context(ffmpeg::lib().avcodec_alloc_context3(codec));
    if (!context || ffmpeg::lib().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return {};
    // Both fields must be set before avcodec_open2: the time base tells the decoder how to read
    // packet timestamps, and a thread count of 0 lets FFmpeg choose.
    context->pkt_timebase = stream->time_base;
    context->thread_count = 0;
    if (ffmpeg::lib().avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

bool decodePacket(AVCodecContext* decoder, const AVPacket* packet,
                  const std::function<bool(AVFrame*)>& onFrame) {
    // Damaged data, and a drain sent to a decoder already drained, still go on to collect waiting
    // frames. A full decoder is not expected, since each call that succeeds empties it.
    const int sent = ffmpeg::lib().avcodec_send_packet(decoder, packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        return false;
    Frame frame = makeFrame();
    for (;;) {
        const int got = ffmpeg::lib().avcodec_receive_frame(decoder, frame.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got == AVERROR_INVALIDDATA)
            continue;
        if (got < 0)
            return false;
        const bool ok = onFrame(frame.get());
        ffmpeg::lib().av_frame_unref(frame.get());
        if (!ok)
            return false;
    }
}

bool encodeFrame(AVCodecContext* encoder, AVFrame* frame, AVFormatContext* output, AVStream* stream) {
    if (ffmpeg::lib().avcodec_send_frame(encoder, frame) < 0)
        return false;
    Packet packet = makePacket();
    for (;;) {
        const int got = ffmpeg::lib().avcodec_receive_packet(encoder, packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // A packet at 48000 in a 1/48000 encoder base becomes 90000 in a 1/90000 stream base. The
        // muxer may change the stream's base while writing the header, so begin() has to come
        // before the first frame.
        ffmpeg::lib().av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the loop can
        // reuse it without an unref.
        if (ffmpeg::lib().av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
}

Output::~Output() {
    if (!m_context)
        return;
    // Only a file opened by begin() and not yet closed by writeTrailer() is closed here; a
    // caller's AVIOContext is left alone. It must happen before the context that holds pb is
    // freed.
    if (m_opened && !(m_context->oformat->flags & AVFMT_NOFILE))
        ffmpeg::lib().avio_closep(&m_context->pb);
    ffmpeg::lib().avformat_free_context(m_context);
}

bool Output::create(const QString& path, const char* muxer) {
    if (!FFmpegLibrary::available())
        return false;
    const QByteArray native = QFile::encodeName(path);
    return ffmpeg::lib().avformat_alloc_output_context2(&m_context, nullptr, muxer, native.constData()) >=
               0 &&
           m_context;
}

void Output::setCustomIO(AVIOContext* io) {
    // Needs the context from create(), and must come before begin(), which would otherwise open a
    // file. The flag tells FFmpeg that pb belongs to the caller.
    m_context->pb = io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_customIO = true;
}

bool Output::begin() {
    if (!m_customIO && !(m_context->oformat->flags & AVFMT_NOFILE)) {
        if (ffmpeg::lib().avio_open(&m_context->pb, m_context->url, AVIO_FLAG_WRITE) < 0)
            return false;
        // Noted before the header is written, so that the destructor still closes the file when
        // the header fails.
        m_opened = true;
    }
    return ffmpeg::lib().avformat_write_header(m_context, nullptr) >= 0;
}

bool Output::writeTrailer() {
    if (ffmpeg::lib().av_write_trailer(m_context) < 0)
        return false;
    if (m_customIO) {
        // Flushing returns no result, so a failed write is found in the context's error field.
        ffmpeg::lib().avio_flush(m_context->pb);
        return m_context->pb->error >= 0;
    }
    if (!m_opened || (m_context->oformat->flags & AVFMT_NOFILE))
        return true;
    // Closing flushes the last buffered bytes: a full disk often shows only here.
    m_opened = false;
    return ffmpeg::lib().avio_closep(&m_context->pb) >= 0;
}

uint32_t fourCCFromTag(uint32_t tag) {
    // Reverses the byte order: for "avc1" the tag 0x31637661 becomes 0x61766331, the value
    // fourCC("avc1") gives.
    return (tag & 0xff) << 24 | ((tag >> 8) & 0xff) << 16 | ((tag >> 16) & 0xff) << 8 | (tag >> 24);
}

} // namespace ffmpeg
