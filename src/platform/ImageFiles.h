#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <libheif/heif.h>

class QImageReader;

// Reading and writing image files beyond what QImageReader and QImageWriter do alone: HEIC and HEIF
// through libheif, and an honest count of the images a file holds.
namespace ImageFiles {

// A HEIC or HEIF file, by its contents (its extension when it cannot be read).
bool isHeifFile(const QString& path);
// Whether a picture of the size its header declares may be decoded whole on this machine (with room
// for a converted copy): a quarter of the memory, at most 4 GiB, bounds it.
bool fitsDecodeBudget(const QSize& declared);
// Whether work that holds `bytesPerPixel` bytes for each pixel of a picture of this size fits the same
// budget.
bool fitsBudget(const QSize& size, qint64 bytesPerPixel);
// The whole picture, when its declared size fits the budget. Qt's allocation limit is process-wide, so
// it is lifted to this picture's size only while this decode runs (one such decode at a time) and
// restored after; thumbnails and previews decode at their display size under Qt's default meanwhile.
QImage readWithinBudget(QImageReader& reader);
// How many images the file holds: pages, frames, or top-level HEIF images; an animated PNG counts its
// frames although Qt reads only the first.
int imageCountOf(const QString& path, QImageReader& reader);

// An opened HEIF file and its primary image; not open when libheif is missing or cannot read it.
class HeifFile final {
public:
    explicit HeifFile(const QString& path);
    ~HeifFile();
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;

    bool isOpen() const { return m_primary != nullptr; }
    heif_image_handle* primary() const { return m_primary; }
    int topLevelImages() const;
    // The primary image's EXIF from its TIFF header on; empty when it has none.
    QByteArray exif() const;

private:
    heif_context* m_context = nullptr;
    heif_image_handle* m_primary = nullptr;
};

struct HeifPicture {
    QImage image; // upright: libheif applies the file's rotation and mirroring
    int topLevelImages = 0;
};
// Null image when the file cannot be decoded.
HeifPicture readHeif(const QString& path);
// Encodes HEVC at `quality` (0…100) with an optional TIFF-headed EXIF block; empty on any failure.
QByteArray encodeHeif(const QImage& image, int quality, const QByteArray& exif = {});
// Lossy at `quality` below 100, lossless at 100; the picture's colour profile travels with it. Empty on
// any failure.
QByteArray encodeWebp(const QImage& image, int quality);
// The encodings above saved whole to `path`; false on any failure, leaving no file behind.
bool writeHeif(const QImage& image, const QString& path, int quality);
bool writeWebp(const QImage& image, const QString& path, int quality);

} // namespace ImageFiles
