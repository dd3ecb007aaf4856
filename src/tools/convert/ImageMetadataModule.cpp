// The picture-metadata module: built into libbrimvale_metadata alone, never into the core library.
#include "tools/convert/ImageMetadataModule.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace {

// Tags that describe the source's pixels and file layout, not the picture.
constexpr const char* layoutKeys[] = {"Exif.Image.Orientation",
                                      "Exif.Image.ImageWidth",
                                      "Exif.Image.ImageLength",
                                      "Exif.Image.BitsPerSample",
                                      "Exif.Image.Compression",
                                      "Exif.Image.PhotometricInterpretation",
                                      "Exif.Image.StripOffsets",
                                      "Exif.Image.SamplesPerPixel",
                                      "Exif.Image.RowsPerStrip",
                                      "Exif.Image.StripByteCounts",
                                      "Exif.Image.PlanarConfiguration",
                                      "Exif.Image.TileWidth",
                                      "Exif.Image.TileLength",
                                      "Exif.Image.TileOffsets",
                                      "Exif.Image.TileByteCounts",
                                      "Exif.Image.SubIFDs",
                                      "Exif.Image.NewSubfileType",
                                      "Exif.Image.ExtraSamples",
                                      "Exif.Image.SampleFormat",
                                      "Exif.Photo.PixelXDimension",
                                      "Exif.Photo.PixelYDimension",
                                      "Exif.Image.JPEGInterchangeFormat",
                                      "Exif.Image.JPEGInterchangeFormatLength"};
// The same properties as XMP mirrors them; kept, they would contradict the new pixels.
constexpr const char* xmpLayoutKeys[] = {"Xmp.tiff.Orientation", "Xmp.tiff.ImageWidth",
                                         "Xmp.tiff.ImageLength", "Xmp.exif.PixelXDimension",
                                         "Xmp.exif.PixelYDimension"};

// An absent key is left alone: findKey gives end() then, which must not be passed to erase.
template <typename Data, typename Key> void erase(Data& data, const char* name) {
    const auto found = data.findKey(Key(name));
    if (found != data.end())
        data.erase(found);
}

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Both entry points call this before they open a picture, since the log level and BMFF support are
// global to the library; call_once keeps two first calls on different threads from racing.
void quietOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // HEIC and AVIF sources are read only once this is on.
        Exiv2::enableBMFF(true);
    });
}

struct SourceMetadata {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

// What the converted picture keeps of the source's metadata.
SourceMetadata keptMetadata(const QString& source, ImageMetadataModule::HeifExif heifSourceExif) {
    SourceMetadata kept;
    try {
        auto original = Exiv2::ImageFactory::open(nativePath(source));
        if (original.get()) {
            // A throw here comes before the copies, so kept is still empty and the HEIF lookup
            // below gets its turn.
            original->readMetadata();
            kept.exif = original->exifData();
            kept.xmp = original->xmpData();
            kept.iptc = original->iptcData();
        }
    } catch (const Exiv2::AnyError&) {
        // A source exiv2 cannot read keeps nothing but the orientation.
    }
    // libexiv2 0.27 misses the EXIF of HEIC pictures stored as grids of tiles (phones, odd sizes):
    // libheif finds it.
    if (kept.exif.empty()) {
        const QByteArray block = heifSourceExif(source);
        try {
            if (!block.isEmpty())
                Exiv2::ExifParser::decode(kept.exif, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                                          uint32_t(block.size()));
        } catch (const Exiv2::AnyError&) {
            // Drops whatever was decoded before the error, so a damaged block leaves no partial
            // EXIF.
            kept.exif.clear();
        }
    }
    // The erasures run whichever way the EXIF was found, so libheif's block is trimmed too. The
    // orientation goes with the rest, and both callers write it again as 1.
    Exiv2::ExifThumb(kept.exif).erase();
    for (const char* key : layoutKeys)
        erase<Exiv2::ExifData, Exiv2::ExifKey>(kept.exif, key);
    for (const char* key : xmpLayoutKeys)
        erase<Exiv2::XmpData, Exiv2::XmpKey>(kept.xmp, key);
    return kept;
}

// Works in memory throughout: the encoded bytes are opened as an image, given their new metadata,
// and the rewritten image is read back into a byte array. An Exiv2 error or a short read on the
// way returns the encoded bytes as they came.
QByteArray withImageMetadata(const QString& source, const QByteArray& encoded, bool preserve,
                             ImageMetadataModule::HeifExif heifSourceExif) {
    quietOnce();
    try {
        auto target = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()),
                                                long(encoded.size()));
        if (!target.get())
            return encoded;
        // Loads what the encoded picture already carries, because writeMetadata writes the
        // object's current metadata. EXIF is then replaced in both modes, XMP and IPTC only when
        // preserve is on.
        target->readMetadata();
        SourceMetadata kept;
        if (preserve)
            kept = keptMetadata(source, heifSourceExif);
        // The uint16_t matters: it makes the value a TIFF SHORT, the type that orientation has in
        // EXIF.
        kept.exif["Exif.Image.Orientation"] = uint16_t(1);
        target->setExifData(kept.exif);
        if (preserve) {
            // Asked first, because an Exiv2 error over an unsupported kind would end in the catch
            // below and lose the EXIF as well.
            if (target->supportsMetadata(Exiv2::mdXmp))
                target->setXmpData(kept.xmp);
            if (target->supportsMetadata(Exiv2::mdIptc))
                target->setIptcData(kept.iptc);
        }
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        const long size = io.size();
        // The read starts at the current position, so the stream is rewound first.
        if (size <= 0 || io.seek(0, Exiv2::BasicIo::beg) != 0)
            return encoded;
        const Exiv2::DataBuf written = io.read(size);
        if (written.size_ != size)
            return encoded;
        // Copies the bytes, since written frees its buffer when it goes out of scope.
        return QByteArray(reinterpret_cast<const char*>(written.pData_), qsizetype(written.size_));
    } catch (const Exiv2::AnyError&) {
        // A picture whose metadata cannot be written is still a good picture.
        return encoded;
    }
}

// Encodes the EXIF block alone and touches no picture; the source's tags go through the same
// trimming as in withImageMetadata.
QByteArray heifExif(const QString& source, bool preserve, ImageMetadataModule::HeifExif heifSourceExif) {
    quietOnce();
    try {
        // Without the source's metadata the picture still says it is upright.
        SourceMetadata kept = preserve ? keptMetadata(source, heifSourceExif) : SourceMetadata{};
        kept.exif["Exif.Image.Orientation"] = uint16_t(1);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, kept.exif);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

} // namespace

// C linkage keeps the symbol unmangled, so the loader can find it by the string in
// ImageMetadataModule::entry; rename both together. The caller casts the void pointer back to
// Table, so both sides must agree on that struct's layout.
extern "C" Q_DECL_EXPORT void* brimvaleImageMetadataModule() {
    // Static, so the pointer stays valid after the return; the initialisers follow the member
    // order of Table.
    static ImageMetadataModule::Table table{&withImageMetadata, &heifExif};
    return &table;
}
