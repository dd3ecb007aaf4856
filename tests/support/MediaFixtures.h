/*
 * Encodes synthetic tones and moving gradients into media files, reads files back through ffprobe,
 * and assembles small JPEG, PNG, WebP and TIFF images byte by byte. The audio and video writers
 * share one order: encoder and stream first, then the output file and header, then frames through
 * drain(), a flush with a null frame, and the trailer. The image builders let Qt encode the
 * picture and splice an orientation block into the result, except for the TIFF, which is written
 * whole. The functions keep no state between calls apart from FFmpeg's log level.
 */
#pragma once

// Small media files made at test time with FFmpeg's libraries, and outputs read back with ffprobe.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <vector>

namespace fixtures {

// The tone's length is seconds × rate, rounded: 1.0 s at 44100 gives 44100 samples per channel.
struct AudioSpec {
    int rate = 44100;
    int channels = 2;
    AVCodecID codec = AV_CODEC_ID_PCM_S16LE;
    double seconds = 1.0;
};

// The defaults make one second, 30 frames at 30/1. Even sizes suit the 4:2:0 picture, whose colour
// planes are half as wide and half as high.
struct VideoSpec {
    int width = 320;
    int height = 240;
    AVRational fps{30, 1};
    int frames = 30;
    int rotation = 0; // clockwise degrees a player turns the picture
    AVCodecID codec = AV_CODEC_ID_MPEG4;
    bool audio = false;
    AVCodecID audioCodec = AV_CODEC_ID_PCM_S16LE;
};

namespace detail {
// Owns the muxer context, so a return at any stage closes the file and frees the context. The file
// goes first because it is reached through the context.
struct Writer {
    AVFormatContext* out = nullptr;
    ~Writer() {
        if (out) {
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }
};

// Adds an audio stream to `out` and returns its opened encoder, which the caller frees, or null
// when it won't open. It must run before the header is written, since the header describes the
// streams.
inline AVCodecContext* openAudioEncoder(AVFormatContext* out, const AudioSpec& wanted, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder(wanted.codec);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = wanted.rate;
    av_channel_layout_default(&c->ch_layout, wanted.channels);
    // Takes the first format the encoder lists; writeTone() converts its samples to whatever that
    // is.
    c->sample_fmt = codec->sample_fmts[0];
    // One tick is one sample, so a running sample count serves directly as the timestamp.
    c->time_base = {1, wanted.rate};
    if (wanted.codec == AV_CODEC_ID_AAC)
        c->bit_rate = 128000;
    // Containers such as MP4 keep the codec's setup in their header rather than in the packets;
    // the encoder must know this before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return nullptr;
    *stream = avformat_new_stream(out, nullptr);
    // Copied only after opening, because opening fills in parameters such as the extradata.
    avcodec_parameters_from_context((*stream)->codecpar, c);
    (*stream)->time_base = c->time_base;
    return c;
}

// Gives the encoder one frame and writes out the packets it has ready, which may be none or
// several. A null frame flushes what the encoder still holds, after which it takes no more frames.
// The result tells whether the frame was accepted.
inline bool drain(AVCodecContext* c, AVFrame* frame, AVFormatContext* out, AVStream* stream) {
    if (avcodec_send_frame(c, frame) < 0)
        return false;
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(c, p) == 0) {
        // In a time base of one frame per tick a picture lasts 1, which also gives the last frame
        // a length.
        if (c->codec_type == AVMEDIA_TYPE_VIDEO && p->duration == 0)
            p->duration = 1;
        // The muxer may pick its own stream time base when the header is written. With 1/15360,
        // for example, timestamp 15 in 1/30 becomes 7680.
        av_packet_rescale_ts(p, c->time_base, stream->time_base);
        p->stream_index = stream->index;
        // Takes over the packet's data and leaves `p` blank, so the loop can use it again.
        av_interleaved_write_frame(out, p);
    }
    av_packet_free(&p);
    return true;
}

// Writes `frames` of a tone from sample `first` on.
inline bool writeTone(AVCodecContext* c, AVFormatContext* out, AVStream* stream, int64_t totalSamples) {
    // Rate and layout are equal on both sides, so only the sample format changes, from interleaved
    // doubles to the encoder's, and n samples in give n out.
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout, AV_SAMPLE_FMT_DBL,
                        c->sample_rate, 0, nullptr);
    swr_init(swr);
    // PCM encoders report a frame size of 0 and take any length; others need full frames except
    // for the last. At 1024, 44100 samples make 43 full chunks and one of 68.
    const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
    std::vector<double> samples(size_t(chunk) * c->ch_layout.nb_channels);
    int64_t written = 0;
    bool ok = true;
    while (ok && written < totalSamples) {
        const int n = int(std::min<int64_t>(chunk, totalSamples - written));
        // The phase counts from the start of the tone, not of the chunk, so the wave runs on
        // across chunks. Channel 0 sounds at 440 Hz and channel 1 at 550 Hz, which tells them
        // apart.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < c->ch_layout.nb_channels; ++ch)
                samples[size_t(i) * c->ch_layout.nb_channels + ch] =
                    0.4 * std::sin(2 * M_PI * (440.0 + 110 * ch) * double(written + i) / c->sample_rate);
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = n;
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        av_frame_get_buffer(frame, 0);
        const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples.data())};
        swr_convert(swr, frame->data, n, in, n);
        frame->pts = written;
        written += n;
        ok = drain(c, frame, out, stream);
        av_frame_free(&frame);
    }
    swr_free(&swr);
    return ok && drain(c, nullptr, out, stream);
}
} // namespace detail

inline bool writeAudio(const QString& path, const AudioSpec& wanted) {
    av_log_set_level(AV_LOG_ERROR);
    detail::Writer w;
    const QByteArray native = path.toLocal8Bit();
    // With no format given, the container is chosen by the file name's extension.
    if (avformat_alloc_output_context2(&w.out, nullptr, nullptr, native.constData()) < 0)
        return false;
    AVStream* stream = nullptr;
    AVCodecContext* c = detail::openAudioEncoder(w.out, wanted, &stream);
    if (!c || avio_open(&w.out->pb, native.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(w.out, nullptr) < 0)
        return false;
    const bool ok = detail::writeTone(c, w.out, stream, int64_t(std::llround(wanted.seconds * wanted.rate)));
    avcodec_free_context(&c);
    // The trailer completes the file, such as the index of an MP4, and is written only when the
    // whole tone was encoded.
    return ok && av_write_trailer(w.out) >= 0;
}

inline bool writeVideo(const QString& path, const VideoSpec& wanted) {
    av_log_set_level(AV_LOG_ERROR);
    detail::Writer w;
    const QByteArray native = path.toLocal8Bit();
    if (avformat_alloc_output_context2(&w.out, nullptr, nullptr, native.constData()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(wanted.codec);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = wanted.width;
    c->height = wanted.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The inverse of the frame rate, 1/30 for 30/1, makes a frame's index its timestamp.
    c->time_base = av_inv_q(wanted.fps);
    c->framerate = wanted.fps;
    c->gop_size = 10;
    c->bit_rate = 400000;
    if (w.out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return false;
    AVStream* stream = avformat_new_stream(w.out, nullptr);
    avcodec_parameters_from_context(stream->codecpar, c);
    stream->time_base = c->time_base;
    // The display matrix is nine 32-bit integers attached to the stream, and has to be there
    // before the header is written. With a rotation of 0 the stream carries none.
    if (wanted.rotation) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        av_display_rotation_set(matrix, -wanted.rotation);
    }
    AVStream* audioStream = nullptr;
    AVCodecContext* audio = nullptr;
    if (wanted.audio) {
        // The encoder doesn't use the last 1, a length in seconds; the tone's length is worked out
        // from the video below.
        audio = detail::openAudioEncoder(w.out, {48000, 2, wanted.audioCodec, 1}, &audioStream);
        if (!audio)
            return false;
    }
    if (avio_open(&w.out->pb, native.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(w.out, nullptr) < 0)
        return false;
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < wanted.frames; ++i) {
        // The encoder may still refer to the previous picture's buffers; this gives the frame its
        // own copy before it is painted over.
        av_frame_make_writable(frame);
        // Rows are linesize apart, which can exceed the width. The diagonal gradient shifts by 3
        // per frame and wraps at 256: x 200, y 100 in frame 10 gives 330, stored as 74.
        for (int y = 0; y < c->height; ++y)
            for (int x = 0; x < c->width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y + i * 3);
        for (int y = 0; y < c->height / 2; ++y)
            for (int x = 0; x < c->width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + y + i * 2);
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x + i * 5);
            }
        frame->pts = i;
        detail::drain(c, frame, w.out, stream);
    }
    detail::drain(c, nullptr, w.out, stream);
    av_frame_free(&frame);
    if (audio) {
        // Matches the sound to the picture: 30 frames at 30 per second give 1 s, or 48000 samples.
        // The packets come after all the video ones, and the muxer interleaves them by time.
        const double seconds = double(wanted.frames) * av_q2d(av_inv_q(wanted.fps));
        detail::writeTone(audio, w.out, audioStream, int64_t(seconds * 48000));
        avcodec_free_context(&audio);
    }
    avcodec_free_context(&c);
    return av_write_trailer(w.out) >= 0;
}

// ffprobe's view of a file: its streams and its format, as JSON.
inline QJsonObject probe(const QString& path, bool countFrames = false) {
    QProcess p;
    QStringList arguments{"-v", "error", "-show_streams", "-show_format", "-of", "json"};
    if (countFrames)
        arguments << "-count_frames";
    p.start("/usr/bin/ffprobe", arguments << path);
    // If ffprobe doesn't start or prints no JSON, the result is an empty object.
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Returns the first stream of the type, such as "video", or an empty object when there is none.
inline QJsonObject stream(const QJsonObject& probed, const QString& type) {
    for (const QJsonValue& s : probed.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return {};
}

// A JPEG file of a picture with an EXIF block holding only the orientation.
inline QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
    }
    // The length is given because the bytes contain zeros. Big-endian order, the number 42, and
    // the first directory at offset 8.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, 1
    // A SHORT fills the first two bytes of the four-byte value field, so the other two are
    // padding.
    tiff += QByteArray(1, '\0') + char(orientation) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length field counts its own two bytes but not the marker: 32 bytes of payload give 34.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    // The segment goes straight after the two-byte start-of-image marker.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The TIFF-headed EXIF block of an orientation alone.
inline QByteArray orientationExif(int orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, 1
    tiff += QByteArray(1, '\0') + char(orientation) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    return tiff;
}

inline QByteArray bigEndian32(quint32 v) {
    QByteArray b;
    for (int i = 3; i >= 0; --i)
        b += char((v >> (8 * i)) & 0xff);
    return b;
}
// Lowest byte first, in as many bytes as the field has: 319 in 3 bytes is 3F 01 00.
inline QByteArray littleEndian(quint32 v, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xff);
    return b;
}

// A PNG file of a picture with an eXIf chunk holding only the orientation.
inline QByteArray pngWithOrientation(const QImage& image, int orientation) {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The PNG checksum covers the chunk's type and data but not its length, so both are joined
    // here and the 4 type bytes are taken off the length below.
    const QByteArray body = QByteArray("eXIf") + orientationExif(orientation);
    quint32 crc = 0xffffffffu;
    for (const char c : body) {
        crc ^= quint8(c);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    const QByteArray chunk = bigEndian32(quint32(body.size() - 4)) + body + bigEndian32(~crc);
    // IHDR takes 25 bytes: length 4, type 4, data 13 and checksum 4. The new chunk thus lands
    // before the image data.
    constexpr int afterHeader = 8 + 25; // signature, IHDR
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

// An extended WebP file of a picture with an EXIF chunk holding only the orientation.
inline QByteArray webpWithOrientation(const QImage& image, int orientation) {
    QByteArray simple;
    {
        QBuffer buffer(&simple);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "WEBP", 90);
    }
    const QByteArray picture = simple.mid(12); // the VP8 chunk after "RIFF", size, "WEBP"
    const QByteArray exif = orientationExif(orientation);
    QByteArray body("WEBP");
    // Ten bytes of payload: flags in 4, with 0x08 announcing the EXIF chunk, then width and height
    // less one in 3 each.
    body += QByteArray("VP8X") + littleEndian(10, 4) + littleEndian(0x08, 4) +
            littleEndian(quint32(image.width() - 1), 3) + littleEndian(quint32(image.height() - 1), 3);
    body += picture;
    body += QByteArray("EXIF") + littleEndian(quint32(exif.size()), 4) + exif;
    // RIFF chunks start at even offsets; the padding byte isn't counted in the chunk's own size.
    if (exif.size() & 1)
        body += '\0';
    // The RIFF size counts "WEBP" and the chunks, but not the 8 bytes before them.
    return QByteArray("RIFF") + littleEndian(quint32(body.size()), 4) + body;
}

// A baseline TIFF holding `pages` 2 × 2 grey pages.
inline QByteArray multiPageTiff(int pages) {
    QByteArray file("II*\0", 4);
    const auto u16 = [](QByteArray& b, quint16 v) { b += char(v & 0xff), b += char(v >> 8); };
    const auto u32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xff);
    };
    u32(file, 8);
    for (int page = 0; page < pages; ++page) {
        const quint32 ifdStart = quint32(file.size());
        const int entries = 8;
        // The pixels follow the directory: a 2-byte count, 12 bytes per entry and a 4-byte link.
        // For page 0, 8 + 2 + 96 + 4 = 110.
        const quint32 dataStart = ifdStart + 2 + entries * 12 + 4;
        u16(file, entries);
        const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
            u16(file, tag), u16(file, type), u32(file, count), u32(file, value);
        };
        entry(256, 3, 1, 2);         // width
        entry(257, 3, 1, 2);         // height
        entry(258, 3, 1, 8);         // bits per sample
        entry(259, 3, 1, 1);         // no compression
        entry(262, 3, 1, 1);         // black is zero
        entry(273, 4, 1, dataStart); // strip offset
        entry(278, 3, 1, 2);         // rows per strip
        entry(279, 4, 1, 4);         // strip byte count
        const bool last = page == pages - 1;
        // The next directory starts right after this page's 4 pixels, at 114 after page 0; a link
        // of 0 ends the chain.
        u32(file, last ? 0 : dataStart + 4);
        // Pages 0, 1 and 2 are grey 50, 150 and 250, so a reader's page can be told by its shade.
        file += QByteArray(4, char(page * 100 + 50));
    }
    return file;
}

} // namespace fixtures
