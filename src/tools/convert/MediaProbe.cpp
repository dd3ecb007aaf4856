/*
 * Builds the display texts that describe one media file, reading images through Qt or libheif and
 * audio and video through FFmpeg. probeImage and probeAudioVisual both start from an empty
 * MediaInfo and add what they find, so a file that cannot be opened comes back empty instead of
 * raising an error. HEIF files branch off to probeHeif at once. For audio and video, the codec is
 * first reduced to a four-character code by audioCode or videoCode, and that code is then looked
 * up in a name table. The functions keep no mutable state between calls.
 */
#include "tools/convert/MediaProbe.h"

#include "tools/convert/ImageMetadata.h"

#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "platform/PathExtension.h"
#include "tools/convert/FFmpegSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>

#include <cmath>
#include <limits>

namespace ConversionExporter {

namespace {

// Joins the two numbers with the multiplication sign U+00D7, not the letter x: 1920 and 1080 give
// "1920×1080".
QString resolutionText(qint64 width, qint64 height) {
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

// Bits of one channel, not of a whole pixel. A 32-bit RGB format gives 8, because only the red
// channel is counted.
std::optional<int> bitsPerComponent(QImage::Format format) {
    switch (format) {
    case QImage::Format_Invalid:
        return std::nullopt;
    // Mono, indexed and alpha-only formats have no separate colour channels, so the width of their
    // single value is given directly.
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
        return 8;
    default:
        break;
    }
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    // A gray pixel is a single channel, so its full width is the depth: Format_Grayscale16 gives
    // 16.
    if (pixel.colorModel() == QPixelFormat::Grayscale)
        return int(pixel.bitsPerPixel());
    return int(pixel.redSize());
}

// The HEIF branch of probeImage. It reads only properties of the primary image's handle and
// decodes no pixels here, so large photos stay cheap to describe. A file that does not open gives
// an empty result.
MediaInfo probeHeif(const QString& path) {
    MediaInfo info;
    const ImageFiles::HeifFile file(path);
    if (!file.isOpen())
        return info;
    const HeifLibrary::Api& heif = HeifLibrary::api();
    heif_image_handle* handle = file.primary();
    // Only the extension ".heif" selects "HEIF"; other names that reach this point are shown as
    // "HEIC".
    const QString extension = pathExtension(QFileInfo(path).fileName()).toLower();
    info.imageFormat = QString::fromLatin1(extension == QLatin1String("heif") ? "HEIF" : "HEIC");
    if (file.topLevelImages() > 1)
        info.imageFormat = *info.imageFormat + QStringLiteral(" \u00B7 Animated");
    info.colorModel = QStringLiteral("RGB");
    if (heif.heif_image_handle_get_number_of_metadata_blocks(handle, nullptr) > 0)
        info.metadata = QStringLiteral("Metadata");
    // libheif gives the size with the file's rotation already applied.
    const int width = heif.heif_image_handle_get_width(handle);
    // No swap of width and height may be added here, unlike in probeImage: the rotation would then
    // be applied twice.
    const int height = heif.heif_image_handle_get_height(handle);
    if (width > 0 && height > 0)
        info.resolution = resolutionText(width, height);
    // libheif answers a negative number when the depth is unknown, and the field then stays
    // absent.
    const int depth = heif.heif_image_handle_get_luma_bits_per_pixel(handle);
    if (depth > 0)
        info.bitDepth = QString::number(depth) + QStringLiteral("-bit");
    if (heif.heif_image_handle_has_alpha_channel(handle))
        info.alpha = QStringLiteral("Alpha");
    return info;
}

// Whether the file carries an EXIF, XMP or text block near its start, where every format we read keeps it.
bool hasMetadataBlock(const QString& path, const QImageReader& reader) {
    // Text the Qt reader already exposes settles the question without opening the file a second
    // time.
    if (!reader.textKeys().isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The search is limited to the first 256 KiB, which bounds the cost for large files.
    const QByteArray head = file.read(256 * 1024);
    return head.contains(QByteArrayLiteral("Exif\0\0")) || head.contains("http://ns.adobe.com/xap/") ||
           head.contains("eXIf") || head.startsWith("II*\0") || head.startsWith("MM\0*");
}

} // namespace

// Cuts off the fraction instead of rounding: 3725.9 becomes 3725 and then "62:05". The value must
// fit a qint64, which probeAudioVisual checks before it calls this.
QString durationText(double seconds) {
    const qint64 s = qint64(seconds);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

// Whole kilohertz are printed without a decimal and others with one. The 1e12 limit keeps the
// conversion to qint64 in range; larger values take the formatted path.
QString sampleRateText(double hertz) {
    const double k = hertz / 1000.0;
    if (k == std::floor(k) && std::abs(k) < 1e12)
        return QString::number(qint64(k)) + QStringLiteral(" kHz");
    return QString::asprintf("%.1f kHz", k);
}

// Six and eight channels are named by their usual surround layouts from the count alone. Other
// counts keep the number, so 4 gives "4ch".
QString channelsText(int count) {
    switch (count) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QString::number(count) + QStringLiteral("ch");
    }
}

// Gives none for zero, negative, infinite or NaN rates; the negated comparison is what catches
// NaN.
std::optional<QString> frameRateText(float nominal) {
    if (!(nominal > 0) || !std::isfinite(nominal))
        return std::nullopt;
    // Rounding to three decimals absorbs the noise of a rate computed from a fraction: 30000/1001
    // becomes 29.97. The tolerance of 0.01 then accepts 23.98 as 23.976 but leaves 24 alone, which
    // is 0.024 away.
    const float r = std::round(nominal * 1000.0f) / 1000.0f;
    if (std::abs(r - 23.976f) < 0.01f)
        return QStringLiteral("23.976 fps");
    if (std::abs(r - 29.97f) < 0.01f)
        return QStringLiteral("29.97 fps");
    if (r == std::floor(r) && r < float(std::numeric_limits<int>::max()))
        return QString::number(qint64(r)) + QStringLiteral(" fps");
    return QString::asprintf("%.2f fps", double(r));
}

namespace {
// Spells out a code that has no table entry, high byte first: 0x61632D33 gives "ac-3". Trimming
// removes the space that pads shorter codes, and one byte outside ASCII turns the whole name into
// "?".
QString fallbackCodecName(uint32_t code) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = uint8_t(code >> shift);
        if (b > 127)
            return QStringLiteral("?");
        bytes.append(char(b));
    }
    return QString::fromLatin1(bytes).trimmed();
}
} // namespace

// Expects the codes that audioCode produces. Codes without a case are shown by their own
// characters.
QString audioCodecName(uint32_t code) {
    using ffmpeg::fourCC;
    switch (code) {
    case fourCC("aac "):
    case fourCC("aach"):
    case fourCC("aacp"):
        return QStringLiteral("AAC");
    case fourCC(".mp3"):
        return QStringLiteral("MP3");
    case fourCC("lpcm"):
        return QStringLiteral("PCM");
    case fourCC("opus"):
        return QStringLiteral("Opus");
    case fourCC("alac"):
        return QStringLiteral("ALAC");
    case fourCC("flac"):
        return QStringLiteral("FLAC");
    default:
        return fallbackCodecName(code);
    }
}

// ProRes variants have separate codes and so keep separate names. A code that is not in the table
// falls back to its characters.
QString videoCodecName(uint32_t code) {
    using ffmpeg::fourCC;
    static const std::pair<uint32_t, const char*> names[] = {
        {fourCC("apco"), "ProRes Proxy"}, {fourCC("apcs"), "ProRes LT"},   {fourCC("apcn"), "ProRes 422"},
        {fourCC("apch"), "ProRes HQ"},    {fourCC("ap4h"), "ProRes 4444"}, {fourCC("ap4x"), "ProRes 4444 XQ"},
        {fourCC("aprn"), "ProRes RAW"},   {fourCC("avc1"), "H.264"},       {fourCC("hvc1"), "H.265"},
        {fourCC("av01"), "AV1"},          {fourCC("vp09"), "VP9"},         {fourCC("mp4v"), "MPEG-4"},
        {fourCC("mp2v"), "MPEG-2"}};
    for (const auto& [c, name] : names)
        if (c == code)
            return QString::fromLatin1(name);
    return fallbackCodecName(code);
}

// Normalizes case and the two spellings of gray. An unlisted model is kept in upper case, so "lab"
// gives "LAB", while an absent or empty one gives none.
std::optional<QString> colorModelName(const std::optional<QString>& model) {
    if (!model || model->isEmpty())
        return std::nullopt;
    const QString lower = model->toLower();
    if (lower == QLatin1String("rgb"))
        return QStringLiteral("RGB");
    if (lower == QLatin1String("cmyk"))
        return QStringLiteral("CMYK");
    if (lower == QLatin1String("gray") || lower == QLatin1String("grey"))
        return QStringLiteral("Gray");
    return model->toUpper();
}

// The reader's format comes first because it reflects the content: a JPEG named "photo.png" is
// still shown as "JPEG" when the reader reports "jpeg".
QString imageFormatName(const QByteArray& readerFormat, const QString& path, int imageCount) {
    static const std::pair<const char*, const char*> names[] = {
        {"png", "PNG"},   {"jpeg", "JPEG"}, {"jpg", "JPEG"},  {"tiff", "TIFF"}, {"tif", "TIFF"},
        {"webp", "WebP"}, {"bmp", "BMP"},   {"heic", "HEIC"}, {"heif", "HEIF"}};
    QString name;
    for (const auto& [format, display] : names)
        if (readerFormat == format)
            name = QString::fromLatin1(display);
    if (name.isEmpty()) {
        const QString extension = pathExtension(QFileInfo(path).fileName());
        // MatchExtension looks at the name alone, so no file content is read. The default type
        // means that nothing matched, and the upper-cased extension is then used.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        name = type.isValid() && !type.isDefault() && !type.comment().isEmpty() ? type.comment()
                                                                                : extension.toUpper();
    }
    if (imageCount > 1)
        name += QStringLiteral(" \u00B7 Animated");
    return name;
}

// Reads what the header offers and decodes the picture only when size or pixel format is missing.
// imageFormat is set after that decode, so a picture that fails to decode yields an empty
// MediaInfo instead of a half-filled one.
MediaInfo probeImage(const QString& path) {
    if (ImageFiles::isHeifFile(path))
        return probeHeif(path);
    MediaInfo info;
    QImageReader reader(path);
    // With automatic rotation on, a decoded picture would already be turned, and the swap of width
    // and height further down would turn its size back.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return info;
    // These values are taken before any decode, while the reader still stands at the first image.
    const QByteArray format = reader.format();
    const int count = ImageFiles::imageCountOf(path, reader);
    const QImageIOHandler::Transformations transform = reader.transformation();
    const QSize stored = reader.size();
    // The reader knows the pixel format of most files from their header: a large photo is decoded only
    // when it does not. A header the reader could not read leaves its format unset (the JPEG reader's
    // is then whatever its memory held), so it is asked only once the size came from the header.
    QImage::Format pixelFormat = stored.isValid() ? reader.imageFormat() : QImage::Format_Invalid;
    QSize decodedSize;
    if (pixelFormat == QImage::Format_Invalid || !stored.isValid()) {
        const QImage image = ImageFiles::readWithinBudget(reader);
        if (image.isNull())
            return info;
        pixelFormat = image.format();
        // Needed when the header gave no valid size; the size of the decoded picture replaces it
        // below.
        decodedSize = image.size();
    }
    info.imageFormat = imageFormatName(format, path, count);
    const QPixelFormat pixel = QImage::toPixelFormat(pixelFormat);
    switch (pixel.colorModel()) {
    case QPixelFormat::Grayscale:
    case QPixelFormat::Alpha:
        info.colorModel = QStringLiteral("Gray");
        break;
    case QPixelFormat::CMYK:
        info.colorModel = QStringLiteral("CMYK");
        break;
    default:
        info.colorModel = QStringLiteral("RGB");
        break;
    }
    // Qt's PNG and WebP readers leave their EXIF chunks aside: their orientation and presence are read
    // here.
    const bool exifChunks = format == "png" || format == "webp";
    const QByteArray chunkExif = exifChunks ? containerExif(path) : QByteArray();
    if (!chunkExif.isEmpty() || hasMetadataBlock(path, reader))
        info.metadata = QStringLiteral("Metadata");
    // Both sources give the size as stored, without rotation, so one swap below serves either of
    // them.
    int width = stored.isValid() ? stored.width() : decodedSize.width();
    int height = stored.isValid() ? stored.height() : decodedSize.height();
    // EXIF orientations 5 to 8 include a quarter turn, and the Rotate90 bit is also part of Qt's
    // 270-degree and mirrored variants. A stored 4000×3000 picture with orientation 6 is therefore
    // reported as 3000×4000.
    const bool quarterTurn = exifChunks ? containerExifOrientation(path) >= 5
                                        : bool(transform & QImageIOHandler::TransformationRotate90);
    if (quarterTurn)
        std::swap(width, height);
    if (width > 0 && height > 0)
        info.resolution = resolutionText(width, height);
    if (const std::optional<int> depth = bitsPerComponent(pixelFormat); depth && *depth > 0)
        info.bitDepth = QString::number(*depth) + QStringLiteral("-bit");
    if (pixel.alphaUsage() == QPixelFormat::UsesAlpha)
        info.alpha = QStringLiteral("Alpha");
    return info;
}

namespace {
// Goes by codec id first, because tags vary between containers: AAC in MP4 is usually tagged
// "mp4a", which audioCodecName does not list. All PCM variants collapse into "lpcm". The result is
// 0 when neither id nor tag helps.
uint32_t audioCode(const AVCodecParameters* p) {
    using ffmpeg::fourCC;
    if (ffmpeg::isPcm(p->codec_id))
        return fourCC("lpcm");
    switch (p->codec_id) {
    case AV_CODEC_ID_AAC:
        return fourCC("aac ");
    case AV_CODEC_ID_MP3:
        return fourCC(".mp3");
    case AV_CODEC_ID_OPUS:
        return fourCC("opus");
    case AV_CODEC_ID_ALAC:
        return fourCC("alac");
    case AV_CODEC_ID_FLAC:
        return fourCC("flac");
    default:
        return p->codec_tag ? ffmpeg::fourCCFromTag(p->codec_tag) : 0;
    }
}

// Goes by tag first, the reverse of audioCode, because the tag tells ProRes variants apart where
// the codec id is the same. The id serves only streams without a tag.
uint32_t videoCode(const AVCodecParameters* p) {
    using ffmpeg::fourCC;
    if (p->codec_tag)
        return ffmpeg::fourCCFromTag(p->codec_tag);
    switch (p->codec_id) {
    case AV_CODEC_ID_H264:
        return fourCC("avc1");
    case AV_CODEC_ID_HEVC:
        return fourCC("hvc1");
    case AV_CODEC_ID_AV1:
        return fourCC("av01");
    case AV_CODEC_ID_VP9:
        return fourCC("vp09");
    case AV_CODEC_ID_MPEG4:
        return fourCC("mp4v");
    case AV_CODEC_ID_MPEG2VIDEO:
        return fourCC("mp2v");
    case AV_CODEC_ID_PRORES: {
        // Indexed by FFmpeg's ProRes profile number, so the order matters: 3 gives "apch". A
        // profile outside 0 to 5 counts as plain 422.
        static const uint32_t profiles[] = {fourCC("apco"), fourCC("apcs"), fourCC("apcn"),
                                            fourCC("apch"), fourCC("ap4h"), fourCC("ap4x")};
        return p->profile >= 0 && p->profile < 6 ? profiles[p->profile] : fourCC("apcn");
    }
    default:
        return 0;
    }
}

// Code 0 means that no code was found; FFmpeg's own short name for the codec, such as "vorbis", is
// shown then.
QString codecDisplayName(uint32_t code, AVCodecID id, QString (*table)(uint32_t)) {
    return code ? table(code) : QString::fromLatin1(ffmpeg::lib().avcodec_get_name(id));
}
} // namespace

// The duration comes from the file as a whole and is kept even when no stream of the wanted type
// exists. For MediaType::image nothing beyond the duration is filled in.
MediaInfo probeAudioVisual(const QString& path, MediaType type) {
    MediaInfo info;
    ffmpeg::Input input;
    if (!input.open(path))
        return info;
    const double seconds = input.durationSeconds();
    // Rejects unknown and absurd lengths before durationText converts the value to an integer.
    if (seconds > 0 && std::isfinite(seconds) && seconds < 1e15) {
        info.totalDurationSeconds = seconds;
        info.duration = durationText(seconds);
    }
    if (type == MediaType::audio) {
        const int index = input.firstStream(AVMEDIA_TYPE_AUDIO);
        if (index < 0)
            return info;
        const AVCodecParameters* p = input->streams[index]->codecpar;
        if (p->sample_rate > 0)
            info.sampleRate = sampleRateText(p->sample_rate);
        // Bit depth is given for PCM only, where the codec id fixes it: signed 16-bit PCM gives
        // "16-bit".
        if (const uint32_t code = audioCode(p); code == ffmpeg::fourCC("lpcm")) {
            const int bits = ffmpeg::lib().av_get_bits_per_sample(p->codec_id);
            if (bits > 0)
                info.bitDepth = QString::number(bits) + QStringLiteral("-bit");
        }
        info.channels = channelsText(p->ch_layout.nb_channels);
        info.audioCodec = codecDisplayName(audioCode(p), p->codec_id, &audioCodecName);
    } else if (type == MediaType::video) {
        const int index = input.firstStream(AVMEDIA_TYPE_VIDEO);
        if (index < 0)
            return info;
        const AVStream* stream = input->streams[index];
        // The average rate is preferred. The stream's base rate steps in when the average is
        // missing, and the positive denominator keeps the division below valid.
        AVRational rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            info.fps = frameRateText(float(av_q2d(rate)));
        int width = stream->codecpar->width;
        int height = stream->codecpar->height;
        // A turn of 90 or 270 degrees swaps the sides, so a 1920×1080 recording held upright is
        // reported as 1080×1920.
        if (input.clockwiseRotation(index) % 180 != 0)
            std::swap(width, height);
        if (width >= 1 && height >= 1)
            info.resolution = resolutionText(width, height);
        info.videoCodec =
            codecDisplayName(videoCode(stream->codecpar), stream->codecpar->codec_id, &videoCodecName);
    }
    return info;
}

} // namespace ConversionExporter
