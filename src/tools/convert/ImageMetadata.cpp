/*
 * Finds EXIF in PNG and WebP files by walking their chunks, reads the orientation out of that
 * block, and passes the writing of metadata on to a loadable module. The two halves share no
 * state: the container readers need only the file, while withImageMetadata and heifExif ask for
 * the module's table at each call and fall back to the plain picture or to no EXIF when it is
 * null. Both hand the module a callback that looks up the EXIF of HEIF sources.
 */
#include "tools/convert/ImageMetadata.h"

#include "platform/ImageFiles.h"
#include "platform/LoadableModule.h"
#include "tools/convert/ImageMetadataModule.h"

#include <QFile>

namespace ConversionExporter {

namespace {

// Does no bounds check of its own, so callers must make sure that at + size lies within the bytes.
// The bytes 01 02 give 258 as big-endian and 513 as little-endian.
quint32 readUnsigned(const QByteArray& bytes, qsizetype at, int size, bool bigEndian) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        const quint32 byte = quint8(bytes.at(at + (bigEndian ? i : size - 1 - i)));
        value = (value << 8) | byte;
    }
    return value;
}

// Walks the chunks of a PNG or a WebP for the one that holds EXIF.
QByteArray exifChunk(QFile& file) {
    const QByteArray head = file.read(12);
    constexpr qint64 maxBlock = 16 << 20;
    if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        // Twelve bytes were read to tell both formats apart, but PNG chunks start right after the
        // 8-byte signature.
        file.seek(8);
        for (int i = 0; i < 100000; ++i) {
            const QByteArray header = file.read(8);
            if (header.size() != 8)
                return {};
            const qint64 length = readUnsigned(header, 0, 4, true);
            const QByteArray type = header.mid(4);
            if (type == "eXIf")
                return length <= maxBlock ? file.read(length) : QByteArray();
            // Skips the data and the 4-byte CRC behind it; IEND is the last chunk, so the walk
            // stops there.
            if (type == "IEND" || !file.seek(file.pos() + length + 4))
                return {};
        }
        return {};
    }
    if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8) == "WEBP") {
        for (int i = 0; i < 100000; ++i) {
            const QByteArray header = file.read(8);
            if (header.size() != 8)
                return {};
            const qint64 length = readUnsigned(header, 4, 4, false);
            if (header.startsWith("EXIF")) {
                if (length > maxBlock)
                    return {};
                QByteArray block = file.read(length);
                if (block.startsWith(QByteArrayLiteral("Exif\0\0")))
                    block.remove(0, 6);
                return block;
            }
            // RIFF pads chunks to an even size without counting the pad byte: a length of 5 skips
            // 6 bytes.
            if (!file.seek(file.pos() + length + (length & 1)))
                return {};
        }
    }
    return {};
}

} // namespace

QByteArray containerExif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return exifChunk(file);
}

int containerExifOrientation(const QString& path) {
    const QByteArray exif = containerExif(path);
    if (exif.size() < 8 || !(exif.startsWith("II*\0") || exif.startsWith("MM\0*")))
        return 1;
    const bool big = exif.startsWith("MM");
    const qsizetype ifd = readUnsigned(exif, 4, 4, big);
    if (ifd < 8 || ifd + 2 > exif.size())
        return 1;
    const int count = int(readUnsigned(exif, ifd, 2, big));
    for (int i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, the third starts
        // at 8 + 2 + 24 = 34.
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (entry + 12 > exif.size())
            return 1;
        if (readUnsigned(exif, entry, 2, big) == 0x0112 && readUnsigned(exif, entry + 2, 2, big) == 3) {
            // A 16-bit value fills the first two bytes of the entry's 4-byte value field, in the
            // block's own byte order.
            const int orientation = int(readUnsigned(exif, entry + 8, 2, big));
            return orientation >= 1 && orientation <= 8 ? orientation : 1;
        }
    }
    return 1;
}

namespace {
const ImageMetadataModule::Table* exiv2() {
    return static_cast<const ImageMetadataModule::Table*>(
        LoadableModule::table(ImageMetadataModule::name, ImageMetadataModule::entry));
}

// libexiv2 0.27 misses the EXIF of HEIC pictures stored as grids of tiles (phones, odd sizes): libheif
// finds it.
QByteArray heifSourceExif(const QString& source) {
    return ImageFiles::isHeifFile(source) ? ImageFiles::HeifFile(source).exif() : QByteArray();
}
} // namespace

QByteArray withImageMetadata(const QString& source, const QByteArray& encoded, bool preserve) {
    const ImageMetadataModule::Table* module = exiv2();
    // Without the module the picture is still a good picture, only without its metadata.
    return module ? module->withImageMetadata(source, encoded, preserve, &heifSourceExif) : encoded;
}

QByteArray heifExif(const QString& source, bool preserve) {
    const ImageMetadataModule::Table* module = exiv2();
    return module ? module->heifExif(source, preserve, &heifSourceExif) : QByteArray();
}

} // namespace ConversionExporter
