/*
 * Converts one video file with FFmpeg into H.264 or H.265 in MP4, or ProRes in QuickTime, and
 * carries the first audio stream along when it can. convertVideoFile makes one VideoTranscode per
 * call, whose run() opens input, decoder, output, encoder, filter and audio in that order, since
 * later steps read what earlier ones set up. Video packets then pass through the decoder,
 * VideoFilter, handleFrame and the encoder into the output file, while audio packets go to
 * AudioTrackEncoder. Both paths count time from the same origin, which keeps them in sync.
 */
#include "tools/convert/VideoConverter.h"

#include "platform/PathExtension.h"
#include "tools/convert/AudioTrackEncoder.h"
#include "tools/convert/FFmpegSupport.h"
#include "tools/convert/VideoOutputSettings.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>

namespace ConversionExporter {

namespace {

// Encoders are chosen by name, not by codec id, because the options openEncoder sets belong to
// these implementations. An FFmpeg built without one of them makes openEncoder fail.
const char* encoderName(VideoOutputFormat format) {
    switch (format) {
    case VideoOutputFormat::h264:
        return "libx264";
    case VideoOutputFormat::h265:
        return "libx265";
    case VideoOutputFormat::prores:
        break;
    }
    return "prores_ks";
}

// H.264 and H.265 get 8-bit 4:2:0. ProRes gets 10 bits, with full colour resolution for the two
// 4444 profiles and 4:2:2 otherwise. None of these formats has an alpha plane.
AVPixelFormat pixelFormat(VideoOutputFormat format, ProResProfile profile) {
    if (format != VideoOutputFormat::prores)
        return AV_PIX_FMT_YUV420P;
    return profile == ProResProfile::p4444 || profile == ProResProfile::p4444xq ? AV_PIX_FMT_YUV444P10LE
                                                                                : AV_PIX_FMT_YUV422P10LE;
}

// The stored width as shown: pixels that are not square widen or narrow the picture.
int displayWidth(const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    // The stream's pixel shape takes precedence over the codec's. An unknown or square shape
    // leaves the stored width as it is.
    AVRational shape = stream->sample_aspect_ratio;
    if (shape.num <= 0 || shape.den <= 0)
        shape = p->sample_aspect_ratio;
    if (shape.num <= 0 || shape.den <= 0 || shape.num == shape.den)
        return p->width;
    // A 1440-pixel-wide picture with 4:3 pixels is shown 1920 wide. A result outside 1 to 65535 is
    // treated as a bad shape, and the stored width is used instead.
    const double width = double(p->width) * av_q2d(shape);
    return width >= 1 && width < 65536 ? int(std::lround(width)) : p->width;
}

// Decoded frames turned upright, with subtitles drawn, fitted and converted for the encoder. Every
// option is set as a value, so no path ever passes through the graph's text syntax.
class VideoFilter final {
public:
    // Links source, optional turn, optional subtitles, scale, format and sink into one chain. The
    // turn comes before the subtitles so that the text stands upright, and width and height are
    // those of the upright picture. After a false result the filter must not be used.
    bool build(const AVCodecContext* decoder, AVRational timeBase, int rotation,
               const std::optional<QString>& subtitles, int width, int height, AVPixelFormat format) {
        m_graph.reset(ffmpeg::lib().avfilter_graph_alloc());
        if (!m_graph)
            return false;
        m_graph->nb_threads = 0;
        char args[256];
        // An unknown pixel shape of 0/1 is passed as 1/1, because the denominator is kept only
        // when the numerator is positive.
        snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                 decoder->width, decoder->height, int(decoder->pix_fmt), timeBase.num, timeBase.den,
                 std::max(1, decoder->sample_aspect_ratio.num),
                 decoder->sample_aspect_ratio.num > 0 ? std::max(1, decoder->sample_aspect_ratio.den) : 1);
        if (ffmpeg::lib().avfilter_graph_create_filter(&m_source,
                                                       ffmpeg::lib().avfilter_get_by_name("buffer"), "in",
                                                       args, nullptr, m_graph.get()) < 0)
            return false;
        AVFilterContext* last = m_source;
        // Adds one filter behind the current end of the chain. Options must be set between
        // allocation and avfilter_init_str, because initialization consumes them, and the child
        // search is what reaches the options private to a filter. `last` moves on only after
        // success.
        const auto append = [&](const char* filter,
                                std::initializer_list<std::pair<const char*, QByteArray>> options) {
            AVFilterContext* context = ffmpeg::lib().avfilter_graph_alloc_filter(
                m_graph.get(), ffmpeg::lib().avfilter_get_by_name(filter), nullptr);
            if (!context)
                return false;
            for (const auto& [key, value] : options)
                if (ffmpeg::lib().av_opt_set(context, key, value.constData(), AV_OPT_SEARCH_CHILDREN) < 0)
                    return false;
            if (ffmpeg::lib().avfilter_init_str(context, nullptr) < 0 ||
                ffmpeg::lib().avfilter_link(last, 0, context, 0) < 0)
                return false;
            last = context;
            return true;
        };
        bool ok = true;
        // The rotation is the clockwise turn that brings the picture upright. Half a turn is a
        // horizontal plus a vertical flip; other values add no filter.
        if (rotation == 90)
            ok = append("transpose", {{"dir", "clock"}});
        else if (rotation == 270)
            ok = append("transpose", {{"dir", "cclock"}});
        else if (rotation == 180)
            ok = append("hflip", {}) && append("vflip", {});
        if (ok && subtitles)
            ok = append("subtitles", {{"filename", QFile::encodeName(*subtitles)}});
        // The BT.709 matrix and limited range chosen here must match the colour tags that
        // openEncoder writes. If only one side changes, players show wrong colours.
        ok = ok && append("scale", {{"w", QByteArray::number(width)},
                                    {"h", QByteArray::number(height)},
                                    {"flags", "bicubic"},
                                    {"out_color_matrix", "bt709"},
                                    {"out_range", "tv"}});
        ok = ok && append("format", {{"pix_fmts", ffmpeg::lib().av_get_pix_fmt_name(format)}});
        if (!ok ||
            ffmpeg::lib().avfilter_graph_create_filter(&m_sink,
                                                       ffmpeg::lib().avfilter_get_by_name("buffersink"),
                                                       "out", nullptr, nullptr, m_graph.get()) < 0 ||
            ffmpeg::lib().avfilter_link(last, 0, m_sink, 0) < 0)
            return false;
        // Configuring settles formats and sizes along the chain and must succeed before the first
        // push.
        return ffmpeg::lib().avfilter_graph_config(m_graph.get(), nullptr) >= 0;
    }

    // KEEP_REF lets the graph take its own reference, so the frame stays with the caller.
    bool push(AVFrame* frame) {
        return ffmpeg::lib().av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
    }
    // A null frame marks the end of the input. Frames still held in the graph can be pulled
    // afterwards, so drainFilter has to run once more.
    bool close() { return ffmpeg::lib().av_buffersrc_add_frame(m_source, nullptr) >= 0; }
    // 1: a frame, 0: none for now, -1: an error.
    int pull(AVFrame* frame) {
        // "Nothing yet" and "finished" look the same to the caller, so drainFilter stops in the
        // same way while reading and after close().
        const int got = ffmpeg::lib().av_buffersink_get_frame(m_sink, frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return 0;
        return got < 0 ? -1 : 1;
    }

private:
    ffmpeg::FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
};

// Performs a single conversion. run() does not reset the frame and time fields, so each conversion
// needs a fresh object.
class VideoTranscode final {
public:
    // Call this before run(), so that the flag is in place when the input is opened. It is handed
    // only to the input.
    void setCancel(std::shared_ptr<LockedFlag> cancel) { m_input.setCancel(std::move(cancel)); }

    // Returns the output path, or none at the first step that fails. Missing subtitles or unusable
    // audio do not count as failures while things are being set up.
    std::optional<QString> run(const QString& inputPath, VideoOutputFormat format, ProResProfile profile,
                               VideoQualityCRF quality, VideoFrameRate frameRate, VideoResolution resolution,
                               bool burnSubtitles, AudioOutputFormat audioFormat, AudioSampleRate sampleRate,
                               AudioBitDepth bitDepth, AudioChannels channels, int aacBitrate,
                               const QString& output, const ConversionProgressCallback& onProgress) {
        m_onProgress = onProgress;
        if (!m_input.open(inputPath))
            return std::nullopt;
        m_videoIndex = m_input.firstStream(AVMEDIA_TYPE_VIDEO);
        if (m_videoIndex < 0)
            return std::nullopt;
        const AVStream* video = m_input->streams[m_videoIndex];
        m_sourceTimeBase = video->time_base;
        // Every stream keeps its offset from the file's start, so audio that starts after the picture
        // (or before it) stays in sync.
        m_origin = m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time
                   : video->start_time != AV_NOPTS_VALUE
                       ? ffmpeg::lib().av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q)
                       : 0;
        // The same origin in ticks of the video stream, ready to be subtracted from frame times: 1
        // second at a time base of 1/90000 gives 90000.
        m_startPts = ffmpeg::lib().av_rescale_q(m_origin, AV_TIME_BASE_Q, video->time_base);
        // Sized by the picture's display shape: stored pixels that are not square are widened or narrowed.
        const RenderGeometry geometry = renderGeometry(displayWidth(video), video->codecpar->height,
                                                       m_input.clockwiseRotation(m_videoIndex), resolution);
        if (geometry.width <= 0 || geometry.height <= 0)
            return std::nullopt;
        m_durationSeconds = m_input.durationSeconds();
        // The container's own microsecond count is preferred because it avoids a detour through
        // floating point. 0 stands for an unknown length, and beforeEnd then goes by the last
        // frame.
        m_durationMicroseconds =
            m_durationSeconds > 0
                ? int64_t(m_input->duration > 0 ? m_input->duration : m_durationSeconds * AV_TIME_BASE)
                : 0;
        AVRational nominal = video->avg_frame_rate;
        if (nominal.num <= 0 || nominal.den <= 0)
            nominal = video->r_frame_rate;
        const std::optional<double> nominalRate =
            nominal.num > 0 && nominal.den > 0 ? std::optional(av_q2d(nominal)) : std::nullopt;
        m_targetRate = targetFrameRate(frameRate);
        // Used only to compute the bit rate of H.264 and H.265; it does not influence the timing
        // of frames.
        const double expected = expectedFrameRate(m_targetRate, nominalRate);

        m_decoder = ffmpeg::openDecoder(video);
        if (!m_decoder)
            return std::nullopt;
        // Removing an older file first ensures that the existence check at the end cannot be
        // satisfied by a leftover.
        QFile::remove(output);
        if (!m_output.create(output, format == VideoOutputFormat::prores ? "mov" : "mp4"))
            return std::nullopt;
        // The output has to exist by now, because the encoder reads its format flags and adds the
        // video stream to it. The filter below in turn needs the encoder's pixel format.
        if (!openEncoder(format, profile, quality, geometry, expected, nominal))
            return std::nullopt;
        const std::optional<QString> subtitles =
            burnSubtitles ? findSidecarSubtitle(inputPath) : std::optional<QString>();
        if (!m_filter.build(m_decoder.get(), m_sourceTimeBase, geometry.clockwiseRotation, subtitles,
                            geometry.width, geometry.height, m_encoder->pix_fmt))
            return std::nullopt;
        // Audio is added after the video stream and before begin(), so both streams are known when
        // writing starts.
        openAudio(format, audioFormat, sampleRate, bitDepth, channels, aacBitrate);
        if (!m_output.begin())
            return std::nullopt;
        if (!transcode() || !m_output.writeTrailer() || !QFileInfo::exists(output))
            return std::nullopt;
        return output;
    }

private:
    bool openEncoder(VideoOutputFormat format, ProResProfile profile, VideoQualityCRF quality,
                     const RenderGeometry& geometry, double expectedRate, AVRational nominal) {
        const AVCodec* codec = ffmpeg::lib().avcodec_find_encoder_by_name(encoderName(format));
        if (!codec)
            return false;
        m_encoder.reset(ffmpeg::lib().avcodec_alloc_context3(codec));
        if (!m_encoder)
            return false;
        AVCodecContext* e = m_encoder.get();
        e->width = geometry.width;
        e->height = geometry.height;
        // The width already includes the display shape of the pixels, so the output is marked as
        // having square ones. Copying the source's shape here would stretch the picture twice.
        e->sample_aspect_ratio = AVRational{1, 1};
        e->pix_fmt = pixelFormat(format, profile);
        // With a target rate one tick is one output frame: 30000/1001 frames per second gives a
        // time base of 1001/30000 and timestamps 0, 1, 2. Without one, source ticks pass through
        // and variable frame spacing survives.
        e->time_base = m_targetRate ? av_inv_q(*m_targetRate) : m_sourceTimeBase;
        e->framerate = m_targetRate ? *m_targetRate : nominal;
        e->color_primaries = AVCOL_PRI_BT709;
        e->color_trc = AVCOL_TRC_BT709;
        e->colorspace = AVCOL_SPC_BT709;
        e->color_range = AVCOL_RANGE_MPEG;
        e->thread_count = 0;
        // Such containers keep the codec's setup data in the file header and not in the stream.
        // The flag takes effect only if it is set before avcodec_open2.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        switch (format) {
        case VideoOutputFormat::h264:
            e->bit_rate = averageBitRate(format, quality, geometry.width, geometry.height, expectedRate);
            ffmpeg::lib().av_opt_set(e->priv_data, "profile", "high", 0);
            e->codec_tag = MKTAG('a', 'v', 'c', '1');
            break;
        case VideoOutputFormat::h265:
            e->bit_rate = averageBitRate(format, quality, geometry.width, geometry.height, expectedRate);
            ffmpeg::lib().av_opt_set(e->priv_data, "x265-params", "log-level=error", 0);
            // Players refuse FFmpeg's default 'hev1'.
            e->codec_tag = MKTAG('h', 'v', 'c', '1');
            break;
        case VideoOutputFormat::prores:
            // The enum's number goes to the encoder unchanged, so the order of ProResProfile must
            // match the encoder's profile numbers. ProRes gets no bit rate, and the quality
            // setting has no effect on it here.
            ffmpeg::lib().av_opt_set_int(e->priv_data, "profile", int(profile), 0);
            ffmpeg::lib().av_opt_set(e->priv_data, "vendor", "apl0", 0);
            break;
        }
        if (ffmpeg::lib().avcodec_open2(e, codec, nullptr) < 0)
            return false;
        m_videoStream = ffmpeg::lib().avformat_new_stream(m_output.get(), nullptr);
        // The parameters are copied after the encoder is opened, because the setup data it
        // generates exists only from then on.
        if (!m_videoStream || ffmpeg::lib().avcodec_parameters_from_context(m_videoStream->codecpar, e) < 0)
            return false;
        m_videoStream->time_base = e->time_base;
        m_videoStream->avg_frame_rate = e->framerate;
        return true;
    }

    // Audio is carried along when it can be; an audio stream the encoder refuses leaves the file silent.
    void openAudio(VideoOutputFormat format, AudioOutputFormat audioFormat, AudioSampleRate sampleRate,
                   AudioBitDepth bitDepth, AudioChannels channels, int aacBitrate) {
        const int index = m_input.firstStream(AVMEDIA_TYPE_AUDIO);
        if (index < 0)
            return;
        const AVStream* stream = m_input->streams[index];
        const AudioSourceFormat source = audioSourceFormat(stream);
        // The range is checked before the conversion to int, and a rate outside it becomes 0.
        const double rate = targetSampleRate(sampleRate, source);
        AudioTrackEncoder::Target target;
        target.sampleRate = rate > 0 && rate < 10'000'000 ? int(std::lround(rate)) : 0;
        target.channels = targetChannels(channels, source);
        // PCM is used only for ProRes output with WAV or AIFF chosen as the audio format. Every
        // other combination gets AAC.
        const bool pcm = format == VideoOutputFormat::prores &&
                         (audioFormat == AudioOutputFormat::wav || audioFormat == AudioOutputFormat::aiff);
        if (pcm) {
            target.codec = pcmCodec(resolveBitDepth(bitDepth, source.bitsPerChannel, source.isFloat),
                                    audioFormat == AudioOutputFormat::aiff);
        } else {
            // The bit rate arrives in thousands, so 192 becomes 192000. The upper bound keeps the
            // product within an int; a value outside the range leaves the video without sound.
            if (aacBitrate <= 0 || aacBitrate > std::numeric_limits<int>::max() / 1000)
                return;
            target.codec = AV_CODEC_ID_AAC;
            target.bitRate = int64_t(aacBitrate) * 1000;
        }
        auto audio = std::make_unique<AudioTrackEncoder>();
        // m_audio and its index are set together and only after a successful open. Otherwise
        // m_audio stays null and transcode() skips the audio packets.
        if (audio->open(stream, target, m_output.get(), m_origin)) {
            m_audio = std::move(audio);
            m_audioIndex = index;
        }
    }

    // Reads the file once and hands each packet to its own path. Packets of other streams are
    // passed over by returning true, whereas false stops the conversion.
    bool transcode() {
        const bool read = m_input.readPackets([this](const AVPacket* packet) {
            if (packet->stream_index == m_videoIndex)
                return decode(packet);
            if (m_audio && packet->stream_index == m_audioIndex)
                return m_audio->sendPacket(packet);
            return true;
        });
        if (!read)
            return false;
        // Each stage is flushed before the one behind it: decoder, filter, held frame, encoder.
        // Closing a later stage first would lose the frames still waiting in an earlier one.
        if (!decode(nullptr) || !m_filter.close() || !drainFilter() || !finishFrames() || !encode(nullptr))
            return false;
        // Audio that was opened has to finish properly; a failure here fails the whole conversion.
        return !m_audio || m_audio->finish();
    }

    // A null packet flushes the decoder. Packets may lack a usable timestamp, so FFmpeg's best
    // estimate replaces it before the filter sees the frame. Draining after each push keeps frames
    // from piling up in the graph.
    bool decode(const AVPacket* packet) {
        return ffmpeg::decodePacket(m_decoder.get(), packet, [this](AVFrame* frame) {
            frame->pts = frame->best_effort_timestamp;
            return m_filter.push(frame) && drainFilter();
        });
    }

    bool drainFilter() {
        for (;;) {
            // Each pull gets a new frame, because handleFrame takes ownership and may hold on to
            // it beyond this loop.
            ffmpeg::Frame filtered = ffmpeg::makeFrame();
            const int got = m_filter.pull(filtered.get());
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (!handleFrame(std::move(filtered)))
                return false;
        }
    }

    // Source time of a filtered frame, counted from the stream's start.
    int64_t sourcePts(const AVFrame* frame) {
        int64_t pts = frame->pts == AV_NOPTS_VALUE ? m_lastSourcePts + 1 : frame->pts - m_startPts;
        // Times must strictly increase for the encoder and the output file. After 3003, another
        // 3003 becomes 3004. The field changes on each call, so call this once per frame.
        if (m_lastSourcePts != AV_NOPTS_VALUE && pts <= m_lastSourcePts)
            pts = m_lastSourcePts + 1;
        m_lastSourcePts = pts;
        return pts;
    }

    // Without a target rate each frame is encoded at its own time. With one, the frame is held
    // until the next arrives, since only then is it known how many output steps it has to fill.
    bool handleFrame(ffmpeg::Frame frame) {
        const int64_t pts = sourcePts(frame.get());
        if (!m_targetRate) {
            frame->pts = pts;
            // Clears the source's picture type, which could otherwise force the encoder's choice
            // of key frames.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            const double end =
                double(pts + std::max<int64_t>(frame->pkt_duration, 0)) * av_q2d(m_sourceTimeBase);
            if (!encode(frame.get()))
                return false;
            report(end);
            return true;
        }
        // Counts at least one tick, so a last frame without a duration still gets an end after its
        // start.
        m_lastFrameEnd = pts + std::max<int64_t>(frame->pkt_duration, 1);
        // A picture that starts after the file does so in the output as well.
        if (!m_current)
            m_step =
                std::max<int64_t>(0, ffmpeg::lib().av_rescale_q(pts, m_sourceTimeBase, m_encoder->time_base));
        // Every step before this frame's time shows the frame before it (the first frame for steps
        // before the first).
        if (m_current) {
            // At 30 fps with frames at 0 and 100 ms, steps 0, 1 and 2 start before 100 ms and
            // repeat the first frame; step 3 waits. Going down from 60 fps, the frame at 17 ms is
            // replaced at 33 ms without being written, because step 1 starts only at 33.3 ms.
            while (ffmpeg::lib().av_compare_ts(m_step, m_encoder->time_base, pts, m_sourceTimeBase) < 0 &&
                   beforeEnd(m_step))
                if (!emitCurrent())
                    return false;
        }
        m_current = std::move(frame);
        return true;
    }

    // Tells whether an output step starts before the end of the picture. For 1 second at 25 fps
    // steps 0 to 24 pass, while step 25 starts exactly at the end and does not.
    bool beforeEnd(int64_t step) const {
        if (m_durationMicroseconds > 0)
            return ffmpeg::lib().av_compare_ts(step, m_encoder->time_base, m_durationMicroseconds,
                                               AV_TIME_BASE_Q) < 0;
        // Without a known duration the last frame ends the picture.
        return ffmpeg::lib().av_compare_ts(step, m_encoder->time_base, m_lastFrameEnd, m_sourceTimeBase) < 0;
    }

    bool emitCurrent() {
        // The clone shares the pixel data by reference, so repeating a picture is cheap and each
        // copy can carry its own timestamp.
        ffmpeg::Frame copy(ffmpeg::lib().av_frame_clone(m_current.get()));
        if (!copy)
            return false;
        copy->pts = m_step;
        copy->pict_type = AV_PICTURE_TYPE_NONE;
        ++m_step;
        if (!encode(copy.get()))
            return false;
        // m_step has already moved on, so the progress reported is the end of the written frame,
        // not its start.
        report(double(m_step) * av_q2d(m_encoder->time_base));
        return true;
    }

    // Repeats the last held frame until the end, which no later frame would trigger. If 300 steps
    // are due and step 297 is next, it is written three times. With source timing no frame is held
    // and there is nothing to do.
    bool finishFrames() {
        if (!m_targetRate || !m_current)
            return true;
        while (beforeEnd(m_step))
            if (!emitCurrent())
                return false;
        return true;
    }

    // A null frame drains the encoder; transcode() sends it once, after the last picture.
    bool encode(AVFrame* frame) {
        return ffmpeg::encodeFrame(m_encoder.get(), frame, m_output.get(), m_videoStream);
    }

    // Progress is reported only when the length is known. Clamping keeps rounded-up steps from
    // passing the end.
    void report(double seconds) {
        if (m_durationSeconds > 0 && m_onProgress && std::isfinite(seconds))
            m_onProgress(std::clamp(seconds, 0.0, m_durationSeconds), 1.0);
    }

    ffmpeg::Input m_input;
    ffmpeg::Output m_output;
    ffmpeg::CodecContext m_decoder;
    ffmpeg::CodecContext m_encoder;
    VideoFilter m_filter;
    // Opened with m_output's context and declared after it, so it is destroyed first.
    std::unique_ptr<AudioTrackEncoder> m_audio;
    // Belongs to m_output and must not be freed here.
    AVStream* m_videoStream = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    AVRational m_sourceTimeBase{1, 1};
    // Start of the file, handed to the audio encoder as well, so both streams are shifted by the
    // same amount.
    int64_t m_origin = 0; // microseconds
    int64_t m_startPts = 0;
    // AV_NOPTS_VALUE means that no frame has passed yet.
    int64_t m_lastSourcePts = AV_NOPTS_VALUE;
    int64_t m_lastFrameEnd = 0;
    double m_durationSeconds = 0;
    int64_t m_durationMicroseconds = 0;
    // Empty means that the source's own frame times are kept.
    std::optional<AVRational> m_targetRate;
    // The frame waiting for its successor; filled only with a target rate.
    ffmpeg::Frame m_current;
    // The next output frame to write, in ticks of the encoder's time base.
    int64_t m_step = 0;
    ConversionProgressCallback m_onProgress;
};

} // namespace

// Looks beside the video for a file with the same base name: for "clip.mov" it tries "clip.srt"
// first, then "clip.ass", "clip.ssa" and "clip.vtt". The first regular file wins, and folders with
// such a name are skipped.
std::optional<QString> findSidecarSubtitle(const QString& source) {
    const QFileInfo info(source);
    const QString base = info.path() + u'/' + deletingPathExtension(info.fileName());
    for (const char* extension : {"srt", "ass", "ssa", "vtt"}) {
        const QString candidate = base + u'.' + QLatin1String(extension);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

// Blocks until the conversion has ended and returns the output path, or none on failure. The
// library check comes first, because everything after it calls FFmpeg. The progress callback runs
// within this call.
std::optional<QString>
convertVideoFile(const QString& input, VideoOutputFormat format, ProResProfile proResProfile,
                 VideoQualityCRF quality, VideoFrameRate frameRate, VideoResolution resolution,
                 bool /*preserveDuration: FFmpeg's timing is always exact*/, bool burnSubtitles,
                 AudioOutputFormat audioFormat, AudioSampleRate sampleRate, AudioBitDepth bitDepth,
                 AudioChannels videoChannels, int aacBitrate, const QString& output,
                 const ConversionProgressCallback& onProgress, const std::shared_ptr<LockedFlag>& cancel) {
    if (!FFmpegLibrary::available())
        return std::nullopt;
    VideoTranscode transcode;
    transcode.setCancel(cancel);
    return transcode.run(input, format, proResProfile, quality, frameRate, resolution, burnSubtitles,
                         audioFormat, sampleRate, bitDepth, videoChannels, aacBitrate, output, onProgress);
}

} // namespace ConversionExporter
