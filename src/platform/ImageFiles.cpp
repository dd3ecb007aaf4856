/*
 * Recognises, measures, decodes and encodes image files, and sets a declared size against a memory
 * budget before decoding. Qt's formats come through a QImageReader supplied by the caller; HEIF
 * goes through HeifFile, which owns the libheif context and primary handle, and readHeif, which
 * turns that handle into a QImage with its own pixels. The encoders return bytes, an empty array
 * meaning failure, and the write functions pass them on to saveWhole.
 */
#include "platform/ImageFiles.h"

#include "platform/HeifLibrary.h"
#include "platform/LoadableModule.h"
#include "platform/PathExtension.h"
#include "platform/WebpModule.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace ImageFiles {

bool isHeifFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(32);
        // Bytes 4 to 7 hold the box type and 8 to 11 the major brand, so twelve bytes are the
        // least that can decide. Only the major brand counts: a file of brand "avif" gives false
        // even when it is named .heic.
        if (head.size() >= 12 && head.mid(4, 4) == "ftyp") {
            const QByteArray brand = head.mid(8, 4);
            return brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
                   brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1";
        }
        if (!head.isEmpty())
            return false;
    }
    const QString extension = pathExtension(QFileInfo(path).fileName()).toLower();
    return extension == QLatin1String("heic") || extension == QLatin1String("heif");
}

namespace {
qint64 decodeBudgetBytes() {
    // Worked out once, on the first call. With 8 GiB of memory the budget is 2 GiB, from 16 GiB up
    // the ceiling of 4 GiB holds, and 1 GiB is assumed when the system gives no usable figure.
    static const qint64 budget = [] {
        constexpr qint64 ceiling = qint64(4096) << 20;
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0)
            return qint64(1024) << 20;
        return std::min(ceiling, qint64(pages) * pageSize / 4);
    }();
    return budget;
}

// Four bytes a pixel decoded, as much again for the converted copy.
qint64 decodedBytes(const QSize& size) {
    // The width is widened before multiplying, since 50000 × 50000 already overflows an int.
    return qint64(size.width()) * size.height() * 8;
}
} // namespace

bool fitsDecodeBudget(const QSize& declared) {
    return declared.isValid() && !declared.isEmpty() && decodedBytes(declared) <= decodeBudgetBytes();
}

bool fitsBudget(const QSize& size, qint64 bytesPerPixel) {
    // Dividing the budget, instead of multiplying the pixels by a caller's factor, keeps the
    // comparison from overflowing; bytesPerPixel is tested first, so the divisor is never zero.
    return size.isValid() && !size.isEmpty() && bytesPerPixel > 0 &&
           qint64(size.width()) * size.height() <= decodeBudgetBytes() / bytesPerPixel;
}

QImage readWithinBudget(QImageReader& reader) {
    const QSize declared = reader.size();
    if (!declared.isValid())
        return reader.read(); // nothing declared: Qt's default limit guards the decode
    if (!fitsDecodeBudget(declared))
        return {};
    // Held until the old limit is back: of two overlapping calls, one could otherwise take the
    // other's raised limit for the original and leave it in place.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    const int before = QImageReader::allocationLimit();
    // In MiB, for the decoded picture alone at four bytes a pixel, plus one for the remainder:
    // 10000 × 10000 gives 400000000 bytes, 381 whole MiB, so 382.
    const int needed = int(std::min<qint64>(decodedBytes(declared) / 2 / (1 << 20) + 1, INT_MAX));
    if (before > 0 && needed > before)
        QImageReader::setAllocationLimit(needed);
    QImage image = reader.read();
    QImageReader::setAllocationLimit(before);
    return image;
}

namespace {
// Frames of an animated PNG: its acTL chunk, which comes before the first image data.
int apngFrameCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return 0;
    for (int chunks = 0; chunks < 1000; ++chunks) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return 0;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return 0;
        if (type == "acTL") {
            // acTL opens with the frame count, so four bytes are enough. A count too large for int
            // turns negative, and imageCountOf raises it to 1.
            const QByteArray data = file.read(4);
            return data.size() == 4 ? int(qFromBigEndian<quint32>(data.constData())) : 0;
        }
        // Skips the chunk's data and its four-byte checksum. IHDR's header ends at byte 16 and its
        // data is 13 bytes long, so the next chunk starts at 33.
        if (!file.seek(file.pos() + qint64(length) + 4))
            return 0;
    }
    return 0;
}
} // namespace

int imageCountOf(const QString& path, QImageReader& reader) {
    if (reader.format() == "png")
        return std::max(1, apngFrameCount(path));
    return std::max(1, reader.imageCount());
}

HeifFile::HeifFile(const QString& path) {
    const HeifLibrary::Api& heif = HeifLibrary::api();
    if (!heif.loaded())
        return;
    m_context = heif.heif_context_alloc();
    const QByteArray native = QFile::encodeName(path);
    // On failure the context is kept for the destructor to free; the null primary handle alone
    // marks the file as not open.
    if (heif.heif_context_read_from_file(m_context, native.constData(), nullptr).code != heif_error_Ok ||
        heif.heif_context_get_primary_image_handle(m_context, &m_primary).code != heif_error_Ok)
        m_primary = nullptr;
}

HeifFile::~HeifFile() {
    const HeifLibrary::Api& heif = HeifLibrary::api();
    // The handle goes before the context it came from. Without libheif both are null, so the
    // table's null pointers are not called.
    if (m_primary)
        heif.heif_image_handle_release(m_primary);
    if (m_context)
        heif.heif_context_free(m_context);
}

int HeifFile::topLevelImages() const {
    return m_context ? HeifLibrary::api().heif_context_get_number_of_top_level_images(m_context) : 0;
}

QByteArray HeifFile::exif() const {
    if (!m_primary)
        return {};
    const HeifLibrary::Api& heif = HeifLibrary::api();
    heif_item_id id = 0;
    if (heif.heif_image_handle_get_list_of_metadata_block_IDs(m_primary, "Exif", &id, 1) != 1)
        return {};
    const size_t size = heif.heif_image_handle_get_metadata_size(m_primary, id);
    // Four bytes or fewer leave nothing after the offset field; refusing them also keeps size - 4
    // below from wrapping around.
    if (size <= 4 || size > size_t(64) << 20)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif.heif_image_handle_get_metadata(m_primary, id, block.data()).code != heif_error_Ok)
        return {};
    // The block starts with the offset of the TIFF header after these four bytes.
    const quint32 offset = qFromBigEndian<quint32>(block.constData());
    if (offset > size - 4)
        return {};
    // With an offset of 6, ten bytes are dropped. An offset equal to size - 4 passes the check and
    // gives an empty result.
    return block.mid(4 + qsizetype(offset));
}

HeifPicture readHeif(const QString& path) {
    HeifPicture picture;
    const HeifFile file(path);
    if (!file.isOpen())
        return picture;
    const HeifLibrary::Api& heif = HeifLibrary::api();
    // Set ahead of the checks below, so the caller learns the count even when the picture is too
    // large or fails to decode.
    picture.topLevelImages = file.topLevelImages();
    if (!fitsDecodeBudget(QSize(heif.heif_image_handle_get_width(file.primary()),
                                heif.heif_image_handle_get_height(file.primary()))))
        return picture;
    heif_image* decoded = nullptr;
    if (heif.heif_decode_image(file.primary(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                               nullptr)
            .code != heif_error_Ok)
        return picture;
    int stride = 0;
    const uint8_t* data = heif.heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif.heif_image_get_primary_width(decoded);
    const int height = heif.heif_image_get_primary_height(decoded);
    // This QImage only borrows libheif's buffer and stride, so the deep copy has to be made before
    // the release below.
    if (data && width > 0 && height > 0)
        picture.image = QImage(data, width, height, stride, QImage::Format_RGBA8888).copy();
    heif.heif_image_release(decoded);
    return picture;
}

namespace {
heif_error appendHeif(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Empty bytes stop the chain before the file is opened, so a failed encoding leaves an existing
// file as it was. QSaveFile replaces the target only in commit(), so a short write does not touch
// it either.
bool saveWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.commit();
}
} // namespace

QByteArray encodeHeif(const QImage& source, int quality, const QByteArray& exif) {
    const HeifLibrary::Api& heif = HeifLibrary::api();
    if (!heif.loaded() || source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* picture = nullptr;
    if (heif.heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture)
            .code != heif_error_Ok)
        return {};
    bool ok =
        heif.heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8).code ==
        heif_error_Ok;
    int stride = 0;
    uint8_t* plane = ok ? heif.heif_image_get_plane(picture, heif_channel_interleaved, &stride) : nullptr;
    ok = plane != nullptr;
    if (ok) {
        // Copied row by row because the two strides can differ: a QImage row of 3 RGB888 pixels
        // holds 9 bytes of data but takes up 12.
        const qsizetype rowBytes = qsizetype(image.width()) * (alpha ? 4 : 3);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + qsizetype(y) * stride, image.constScanLine(y), size_t(rowBytes));
    }
    // Allocated even when a step above failed, so the one clean-up at the end serves every outcome
    // from here on.
    heif_context* context = heif.heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image_handle* handle = nullptr;
    ok = ok && heif.heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
                   heif_error_Ok;
    if (ok) {
        heif.heif_encoder_set_lossy_quality(encoder, std::clamp(quality, 0, 100));
        ok =
            heif.heif_context_encode_image(context, picture, encoder, nullptr, &handle).code == heif_error_Ok;
        heif.heif_encoder_release(encoder);
    }
    // EXIF is attached to the encoded image's handle, so it comes after encoding and before the
    // context is written out.
    if (ok && !exif.isEmpty())
        ok = heif.heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code ==
             heif_error_Ok;
    QByteArray encoded;
    heif_writer writer{1, appendHeif};
    ok = ok && heif.heif_context_write(context, &writer, &encoded).code == heif_error_Ok;
    if (handle)
        heif.heif_image_handle_release(handle);
    heif.heif_context_free(context);
    heif.heif_image_release(picture);
    return ok ? encoded : QByteArray();
}

bool writeHeif(const QImage& image, const QString& path, int quality) {
    return saveWhole(path, encodeHeif(image, quality));
}

QByteArray encodeWebp(const QImage& source, int quality) {
    // The cast relies on the module's table really being a WebpModule::Table. Without a table the
    // result is empty, which writeWebp reports as false.
    const auto* module =
        static_cast<const WebpModule::Table*>(LoadableModule::table(WebpModule::name, WebpModule::entry));
    return module ? module->encode(source, quality) : QByteArray();
}

bool writeWebp(const QImage& image, const QString& path, int quality) {
    return saveWhole(path, encodeWebp(image, quality));
}

} // namespace ImageFiles
