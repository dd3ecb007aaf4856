#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <libheif/heif.h>

class QImageReader;

// Reading and writing image files beyond what QImageReader and QImageWriter do alone: HEIC and HEIF
// through libheif, and an honest count of the images a file holds.
namespace ImageFiles {

// A HEIC or HEIF file, by its contents (its extension when it cannot be read).
bool isHeifFile(const QString& path);
// Large photos (100 megapixels and more) are allowed to decode.
void raiseImageAllocationLimit();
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
// Encodes HEVC at `quality` (0…100); false on any failure.
bool writeHeif(const QImage& image, const QString& path, int quality);
// Lossy at `quality` below 100, lossless at 100; the picture's colour profile travels with it. False on
// any failure, leaving no file behind.
bool writeWebp(const QImage& image, const QString& path, int quality);

} // namespace ImageFiles
