/*
 * Carries one audio stream from compressed packets to the muxer. Frames decoded by sendPacket are
 * resampled into a FIFO, from which encodeQueued cuts blocks of the size the encoder wants. The
 * FIFO is needed because decoder frames and encoder frames seldom have the same length. Call open
 * once, then sendPacket for each packet of the source stream, then finish; the output's header
 * belongs after open and its trailer after finish.
 */
#include "tools/convert/AudioTrackEncoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

AudioSourceFormat audioSourceFormat(const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    AudioSourceFormat format;
    if (p->sample_rate > 0)
        format.sampleRate = p->sample_rate;
    if (p->ch_layout.nb_channels > 0)
        format.channels = p->ch_layout.nb_channels;
    // The depth is known only for PCM and for FLAC or ALAC. Other codecs, such as MP3 or AAC, keep
    // the default of 16 bits and count as not float, even if their decoder produces float samples.
    const bool pcm = ffmpeg::isPcm(p->codec_id);
    int bits = 0;
    if (pcm)
        bits = ffmpeg::lib().av_get_bits_per_sample(p->codec_id);
    else if (p->codec_id == AV_CODEC_ID_FLAC || p->codec_id == AV_CODEC_ID_ALAC)
        bits = p->bits_per_raw_sample; // lossless sources keep their depth
    if (bits > 0)
        format.bitsPerChannel = bits;
    switch (p->codec_id) {
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_F24LE:
    case AV_CODEC_ID_PCM_F16LE:
        format.isFloat = true;
        break;
    default:
        break;
    }
    return format;
}

AVCodecID pcmCodec(AudioBitDepth depth, bool bigEndian) {
    switch (depth) {
    case AudioBitDepth::b24:
        return bigEndian ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    case AudioBitDepth::b32f:
        return bigEndian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
    // An unresolved original is treated as 16-bit; resolveBitDepth is what turns it into a real
    // depth beforehand.
    case AudioBitDepth::original:
    case AudioBitDepth::b16:
        break;
    }
    return bigEndian ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
}

bool AudioTrackEncoder::open(const AVStream* source, const Target& target, AVFormatContext* output,
                             std::optional<int64_t> originMicroseconds) {
    m_source = source;
    m_origin = originMicroseconds;
    m_output = output;
    // Refuses the 0 that stands for an unusable rate before it can become the denominator of a
    // time base.
    if (target.sampleRate <= 0 || target.channels <= 0 || target.channels > 64)
        return false;
    m_decoder = ffmpeg::openDecoder(source);
    if (!m_decoder)
        return false;
    const AVCodec* codec = ffmpeg::lib().avcodec_find_encoder(target.codec);
    if (!codec)
        return false;
    m_encoder.reset(ffmpeg::lib().avcodec_alloc_context3(codec));
    if (!m_encoder)
        return false;
    m_encoder->sample_rate = target.sampleRate;
    ffmpeg::lib().av_channel_layout_default(&m_encoder->ch_layout, target.channels);
    // The encoder's first listed sample format is used, and the resampler below converts to it, so
    // no caller has to choose one.
    m_encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // One tick is one sample, which lets m_samplesEncoded serve directly as a timestamp.
    m_encoder->time_base = AVRational{1, target.sampleRate};
    if (target.bitRate > 0)
        m_encoder->bit_rate = target.bitRate;
    // Containers such as MP4 keep the codec's setup data in the file header. The flag has to be
    // set before avcodec_open2, which produces that data.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ffmpeg::lib().avcodec_open2(m_encoder.get(), codec, nullptr) < 0)
        return false;
    // AAC asks for a fixed number of samples per frame, usually 1024. PCM encoders report 0 and
    // accept any number, so the default of 4096 stays.
    if (m_encoder->frame_size > 0)
        m_frameSize = m_encoder->frame_size;

    // Some sources give a channel count without saying which speakers they are. The resampler
    // needs a real layout, so the default one for that count is used, with at least one channel.
    AVChannelLayout inputLayout{};
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_decoder->ch_layout.nb_channels <= 0)
        ffmpeg::lib().av_channel_layout_default(&inputLayout, std::max(1, m_decoder->ch_layout.nb_channels));
    else
        ffmpeg::lib().av_channel_layout_copy(&inputLayout, &m_decoder->ch_layout);
    SwrContext* swr = nullptr;
    const int made = ffmpeg::lib().swr_alloc_set_opts2(&swr, &m_encoder->ch_layout, m_encoder->sample_fmt,
                                                       target.sampleRate, &inputLayout, m_decoder->sample_fmt,
                                                       m_decoder->sample_rate, 0, nullptr);
    ffmpeg::lib().av_channel_layout_uninit(&inputLayout);
    // Owned before the result is checked, so a context that fails to initialise is freed as well.
    m_swr.reset(swr);
    if (made < 0 || ffmpeg::lib().swr_init(swr) < 0)
        return false;
    // Two frames of room is only a starting size, as FFmpeg's audio FIFO grows when more is
    // written.
    m_fifo.reset(ffmpeg::lib().av_audio_fifo_alloc(m_encoder->sample_fmt, target.channels, m_frameSize * 2));
    if (!m_fifo)
        return false;

    // The stream is added last, so a refusal by the decoder, encoder or resampler leaves none
    // behind in the output.
    m_stream = ffmpeg::lib().avformat_new_stream(output, nullptr);
    if (!m_stream || ffmpeg::lib().avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0)
        return false;
    m_stream->time_base = m_encoder->time_base;
    return true;
}

// A null packet, sent by finish, makes the decoder give out the frames it still holds.
bool AudioTrackEncoder::sendPacket(const AVPacket* packet) {
    return ffmpeg::decodePacket(m_decoder.get(), packet, [this](AVFrame* frame) {
        if (frame->pts != AV_NOPTS_VALUE) {
            const int64_t start = m_source->start_time == AV_NOPTS_VALUE ? 0 : m_source->start_time;
            // Measures to the end of the frame, from the stream's own start. With a start of 0 and
            // a time base of 1/44100, a frame at 44100 with 1024 samples gives about 1.023
            // seconds.
            m_decodedSeconds = std::max(0.0, double(frame->pts - start) * av_q2d(m_source->time_base) +
                                                 double(frame->nb_samples) / frame->sample_rate);
        }
        // Only the first frame can set the offset; if it has no timestamp, the audio starts at 0.
        // With an origin of 1000000, a time base of 1/90000 and 48000 Hz output, the origin is
        // 90000 ticks; a first frame at 135000 is 45000 later, so counting starts at sample 24000.
        // Audio from before the origin starts at 0.
        if (!m_started && m_origin && frame->pts != AV_NOPTS_VALUE) {
            // The first sample's time from the input's start, in output samples.
            const int64_t origin = ffmpeg::lib().av_rescale_q(*m_origin, AV_TIME_BASE_Q, m_source->time_base);
            m_samplesEncoded =
                std::max<int64_t>(0, ffmpeg::lib().av_rescale_q(frame->pts - origin, m_source->time_base,
                                                                m_encoder->time_base));
        }
        m_started = true;
        return resampleAndQueue(frame) && encodeQueued(false);
    });
}

bool AudioTrackEncoder::resampleAndQueue(const AVFrame* frame) {
    const int inputSamples = frame ? frame->nb_samples : 0;
    // An upper bound that includes samples held from earlier calls. A null frame adds no input and
    // draws out only that remainder.
    const int capacity = ffmpeg::lib().swr_get_out_samples(m_swr.get(), inputSamples);
    if (capacity < 0)
        return false;
    if (capacity == 0)
        return true;
    uint8_t** buffer = nullptr;
    if (ffmpeg::lib().av_samples_alloc_array_and_samples(&buffer, nullptr, m_encoder->ch_layout.nb_channels,
                                                         capacity, m_encoder->sample_fmt, 0) < 0)
        return false;
    const int converted = ffmpeg::lib().swr_convert(
        m_swr.get(), buffer, capacity, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
        inputSamples);
    bool ok = converted >= 0;
    // Zero converted samples is no error, since the resampler may hold back its first input. A
    // short write to the FIFO is one, because samples would be lost.
    if (ok && converted > 0)
        ok = ffmpeg::lib().av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(buffer), converted) ==
             converted;
    // Two allocations are freed: the sample data, which starts at buffer[0] for all planes, and
    // then the array of plane pointers.
    ffmpeg::lib().av_freep(&buffer[0]);
    ffmpeg::lib().av_freep(&buffer);
    return ok;
}

bool AudioTrackEncoder::encodeQueued(bool flush) {
    // Without flush only whole frames leave. With 2500 samples queued and a frame size of 1024,
    // two frames go out and 452 samples wait for more input; a flush sends them as a short last
    // frame.
    while (ffmpeg::lib().av_audio_fifo_size(m_fifo.get()) >= m_frameSize ||
           (flush && ffmpeg::lib().av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int count = std::min(ffmpeg::lib().av_audio_fifo_size(m_fifo.get()), m_frameSize);
        ffmpeg::Frame frame = ffmpeg::makeFrame();
        frame->nb_samples = count;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        if (ffmpeg::lib().av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout) < 0 ||
            ffmpeg::lib().av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        if (ffmpeg::lib().av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count) !=
            count)
            return false;
        // Times come from the running count, not from the source: frames of 1024 get 0, 1024, 2048
        // and so on, plus any starting offset.
        frame->pts = m_samplesEncoded;
        m_samplesEncoded += count;
        if (!encode(frame.get()))
            return false;
    }
    return true;
}

bool AudioTrackEncoder::encode(AVFrame* frame) {
    return ffmpeg::encodeFrame(m_encoder.get(), frame, m_output, m_stream);
}

bool AudioTrackEncoder::finish() {
    // The order follows the data: the decoder's last frames enter the resampler, its remainder
    // enters the FIFO, the FIFO is emptied into the encoder, and a null frame then makes the
    // encoder release its delayed packets. Another order would leave samples behind.
    return sendPacket(nullptr) && resampleAndQueue(nullptr) && encodeQueued(true) && encode(nullptr);
}
