// Image conversion: upright once, crops, white under transparency, multi-image files, every output
// type; outputs read back with Qt's readers.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"

#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "tools/convert/BackgroundRemover.h"
#include "tools/convert/ImageConverter.h"
#include "tools/convert/MediaProbe.h"

#include <QColorSpace>
#include <QImageReader>

#include <QTemporaryDir>
#include <exiv2/exiv2.hpp>

using namespace ConversionExporter;

namespace {
// Paints small pictures with known pixels, saves them to a temporary folder, converts them and
// decodes the written files to judge size, colour, transparency, colour profile and EXIF. Cropping
// alone is tested directly on an image in memory. Data slots supply the rows and the slot of the
// same name runs once per row. The rows share one folder, so output names carry the row's values
// to keep results apart. The helper here adds the EXIF tags that the metadata test later looks for
// in the output.
void setCameraTags(Exiv2::ExifData& exif) {
    exif["Exif.Image.Make"] = "TestCam";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 09:41:00";
    // This tag describes the pixel grid of the source, unlike its neighbours. metadata() expects
    // it to be gone from the output even when metadata is kept.
    exif["Exif.Photo.PixelXDimension"] = uint32_t(40);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    // Degrees, minutes and seconds as three fractions: 48, 51 and 2400/100 = 24. The last one
    // stays unreduced, because metadata() compares the text of the value literally.
    latitude.read("48/1 51/1 2400/100");
    exif["Exif.GPSInfo.GPSLatitude"] = latitude;
}
} // namespace

// The temporary folder belongs to the test object and not to a single row, so files from earlier
// rows are still there when later ones run. A new test needs file names of its own, or it may read
// what another one left behind.
class TestImageConversion final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // The input is a complete path while the output is a name inside the temporary folder. Quality
    // is fixed at 90, and both switches are off: the first keeps metadata, the second removes the
    // background. Tests that need either switch or another quality call runImageConversion
    // themselves. The result is the path of the written file, or nullopt when the conversion gives
    // nothing.
    std::optional<QString> convert(const QString& input, ImageOutputFormat format, const QString& output,
                                   ImageDimensionsPreset dimensions = ImageDimensionsPreset::original) {
        return runImageConversion(input, format, 90, dimensions, false, false, path(output));
    }

private Q_SLOTS:
    void crops_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QRect>("expected");
        // The full width stays and the height becomes 4000 * 9 / 16 = 2250. The remaining 750 rows
        // are split evenly, so the crop starts at y = 375.
        QTest::newRow("landscape 16:9")
            << QSize(4000, 3000) << int(ImageDimensionsPreset::sixteenByNine) << QRect(0, 375, 4000, 2250);
        // A portrait picture is cropped to 9:16 and not to a wide strip: the height stays, the
        // width becomes 4000 * 9 / 16 = 2250, and x starts at (3000 - 2250) / 2 = 375.
        QTest::newRow("portrait 16:9")
            << QSize(3000, 4000) << int(ImageDimensionsPreset::sixteenByNine) << QRect(375, 0, 2250, 4000);
        // A picture that already has the ratio must come back whole, without losing a row or
        // column to rounding.
        QTest::newRow("already 16:9")
            << QSize(1920, 1080) << int(ImageDimensionsPreset::sixteenByNine) << QRect(0, 0, 1920, 1080);
        // The shorter side sets the square: 600 by 600, starting at x = (1000 - 600) / 2 = 200.
        QTest::newRow("square") << QSize(1000, 600) << int(ImageDimensionsPreset::square)
                                << QRect(200, 0, 600, 600);
        QTest::newRow("original") << QSize(1000, 600) << int(ImageDimensionsPreset::original)
                                  << QRect(0, 0, 1000, 600);
    }
    void crops() {
        QFETCH(QSize, size);
        QFETCH(int, preset);
        QFETCH(QRect, expected);
        // Each pixel holds its own coordinates, so the crop's position shows.
        QImage image(size, QImage::Format_RGB32);
        // Red and green hold the low eight bits of x and y, and blue packs the higher bits of
        // both, four each. Pixel (375, 0) becomes red 119, green 0, blue 16. This stays unique
        // while both sides are at most 4096, which the rows respect; a larger row would make
        // different positions look alike.
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(x & 0xff, y & 0xff, (x >> 8) << 4 | (y >> 8));
        }
        const QImage cropped = cropToPreset(image, ImageDimensionsPreset(preset));
        QCOMPARE(cropped.size(), expected.size());
        QCOMPARE(cropped.pixel(0, 0), image.pixel(expected.topLeft()));
        // QRect::bottomRight() is the last pixel inside the rectangle, not one past it. For the
        // first row that is (3999, 2624), which matches width - 1 and height - 1 of the crop.
        // Together with the top left corner this pins down both position and extent.
        QCOMPARE(cropped.pixel(cropped.width() - 1, cropped.height() - 1),
                 image.pixel(expected.bottomRight()));
    }

    void orientationIsAppliedOnce_data() {
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<QSize>("size");
        QTest::newRow("jpeg") << QStringLiteral("jpg") << QSize(4032, 3024);
        // Qt's own readers leave the EXIF chunks of these two aside.
        QTest::newRow("png eXIf") << QStringLiteral("png") << QSize(400, 300);
        QTest::newRow("webp EXIF") << QStringLiteral("webp") << QSize(400, 300);
    }
    // Writes a sideways picture with an orientation tag, converts it to three types and checks the
    // raw pixels of the results. Turning the picture twice, or not at all, would leave the sides
    // in their stored order and fail the size check.
    void orientationIsAppliedOnce() {
        QFETCH(QString, sourceType);
        QFETCH(QSize, size);
        // Left half red, right half blue as stored; orientation 6 turns it a quarter clockwise.
        QImage stored(size, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < stored.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(stored.scanLine(y)), size.width() / 2, qRgb(255, 0, 0));
        const QString source = path(QStringLiteral("photo.") + sourceType);
        const QByteArray bytes = sourceType == QLatin1String("jpg") ? fixtures::jpegWithOrientation(stored, 6)
                                 : sourceType == QLatin1String("png")
                                     ? fixtures::pngWithOrientation(stored, 6)
                                     : fixtures::webpWithOrientation(stored, 6);
        QVERIFY(writeFile(source, bytes));
        // The probe reports the size as seen, so height comes first here: a stored 400 by 300
        // picture is described as 300×400.
        QCOMPARE(probeImage(source).resolution,
                 QString::number(size.height()) + u'\u00D7' + QString::number(size.width()));
        QCOMPARE(probeImage(source).metadata, QStringLiteral("Metadata"));
        for (const ImageOutputFormat format :
             {ImageOutputFormat::png, ImageOutputFormat::webp, ImageOutputFormat::heic}) {
            // The source type is part of the name because the three rows write to the same folder.
            // The ending is whatever follows the last dot of the format's raw value.
            const std::optional<QString> out =
                convert(source, format, "upright-" + sourceType + u'.' + rawValue(format).section(u'.', -1));
            QVERIFY(out);
            // The automatic turn is switched off so that the stored pixels are seen. With it on, a
            // file that still lay sideways but kept its tag would pass as upright.
            const QImage upright =
                format == ImageOutputFormat::heic ? ImageFiles::readHeif(*out).image : [&] {
                    QImageReader reader(*out);
                    reader.setAutoTransform(false);
                    return reader.read();
                }();
            QCOMPARE(upright.size(), size.transposed());
            // Samples sit near the two ends, away from the blurred edge between the colours. For
            // the 400 by 300 source the upright picture is 300 by 400, and the points are (150,
            // 10) and (150, 390).
            QVERIFY(qRed(upright.pixel(size.height() / 2, size.width() / 40)) > 200);       // red now on top
            QVERIFY(qBlue(upright.pixel(size.height() / 2, size.width() * 39 / 40)) > 200); // blue below
            // An orientation tag left at 6 in the output would make the probe swap the sides
            // again, so equal descriptions show that the tag was dealt with along with the pixels.
            QCOMPARE(probeImage(*out).resolution, probeImage(source).resolution);
        }
    }

    // A large photo decodes whole; Qt's process-wide decode limit, which guards every thumbnail and
    // preview, is the same afterwards.
    void aHundredMegapixelPhotoConverts() {
        // The limit is read before the conversion, so whatever value is in force is the one that
        // must be back afterwards. The picture has 12000 * 8400 = 100.8 million pixels, about 403
        // MB at four bytes each, which is above the 256 MB that Qt 6 allows by default.
        const int limit = QImageReader::allocationLimit();
        QImage big(12000, 8400, QImage::Format_RGB888);
        big.fill(Qt::gray);
        QVERIFY(big.save(path("big.jpg"), "JPEG", 50));
        // Frees the roughly 302 MB of the source before the converter decodes its own copy.
        big = QImage();
        const std::optional<QString> out = convert(path("big.jpg"), ImageOutputFormat::jpeg, "big-out.jpg");
        QVERIFY(out);
        QCOMPARE(QImageReader::allocationLimit(), limit);
        // Asking the reader for the size takes it from the header, so the check itself does not
        // decode the big picture and does not run into the limit.
        QCOMPARE(QImageReader(*out).size(), QSize(12000, 8400));
    }

    void transparency_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("keepsAlpha");
        QTest::newRow("jpeg") << int(ImageOutputFormat::jpeg) << false;
        QTest::newRow("heic") << int(ImageOutputFormat::heic) << false;
        QTest::newRow("webp") << int(ImageOutputFormat::webp) << true;
        QTest::newRow("tiff") << int(ImageOutputFormat::tiff) << true;
        QTest::newRow("png") << int(ImageOutputFormat::png) << true;
    }
    void transparency() {
        QFETCH(int, format);
        QFETCH(bool, keepsAlpha);
        // A missing encoder fails the row instead of skipping it, so an incomplete setup cannot
        // look like a pass.
        if (ImageOutputFormat(format) == ImageOutputFormat::heic && !HeifLibrary::canEncodeHevc())
            QFAIL("libheif has no HEVC encoder here (scripts/setup installs it)");
        // A dark disc in the middle of a transparent square.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The opaque part covers 16 to 47 in both directions. That leaves (1, 1) clear and puts
        // (32, 32) well inside, which are the two points sampled below.
        for (int y = 16; y < 48; ++y)
            for (int x = 16; x < 48; ++x)
                image.setPixel(x, y, qRgba(20, 30, 40, 255));
        QVERIFY(image.save(path("clear.png")));
        const std::optional<QString> out = runImageConversion(
            path("clear.png"), ImageOutputFormat(format), 95, ImageDimensionsPreset::original, false, false,
            path(QStringLiteral("clear-out-%1").arg(format)));
        QVERIFY(out);
        // HEIF files go through the application's own reader and the others through QImage. The
        // choice follows the content of the written file, not the format that was asked for.
        const QImage read = ImageFiles::isHeifFile(*out) ? ImageFiles::readHeif(*out).image : QImage(*out);
        QVERIFY(!read.isNull());
        const QRgb corner = read.pixel(1, 1);
        if (keepsAlpha) {
            QCOMPARE(qAlpha(corner), 0);
        } else {
            // An image without an alpha channel reports 255 for its pixels. The colour limit is
            // 240 and not 255 because lossy encoding may shift white a little.
            QCOMPARE(qAlpha(corner), 255);
            QVERIFY(qRed(corner) > 240 && qGreen(corner) > 240 && qBlue(corner) > 240);
        }
        // The dark part was painted with red 20. The margin up to 60 allows for compression, while
        // white laid over the picture instead of under it would fail.
        QVERIFY(qRed(read.pixel(32, 32)) < 60);
    }

    // A coloured disc on a plain, slightly noisy backdrop, as a product photo would have it.
    static QImage discOnPlainBackground() {
        // This helper sits among the private slots, but Qt Test does not run it as a test because
        // it returns a value.
        QImage image(320, 240, QImage::Format_RGB32);
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on every
        // run, so a failure can be repeated.
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits give 0 to 7, so the noise runs from -4 to 3. The first
                // pixel's seed becomes 1025555898, whose top bits are 1, giving noise -3 and the
                // backdrop colour (222, 225, 229). With the colours used here the channels stay
                // between 26 and 235, so none needs clamping.
                const int noise = int(seed >> 29) - 4;
                const int dx = x - 160, dy = y - 120;
                line[x] = dx * dx + dy * dy < 70 * 70 ? qRgb(200 + noise, 40 + noise, 30 + noise)
                                                      : qRgb(225 + noise, 228 + noise, 232 + noise);
            }
        }
        return image;
    }

    void backgroundRemoval_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("keepsAlpha");
        QTest::newRow("png") << int(ImageOutputFormat::png) << true;
        QTest::newRow("webp") << int(ImageOutputFormat::webp) << true;
        QTest::newRow("jpeg") << int(ImageOutputFormat::jpeg) << false;
    }
    // Runs the conversion with its last switch on. Formats that keep alpha must have a clear
    // backdrop, while JPEG must show white there, and the disc has to survive in both cases.
    void backgroundRemoval() {
        QFETCH(int, format);
        QFETCH(bool, keepsAlpha);
        // The module beside the programs, as the build leaves it.
        QVERIFY2(backgroundRemovalUnavailableReason().isEmpty(),
                 qPrintable(backgroundRemovalUnavailableReason()));
        QVERIFY(discOnPlainBackground().save(path("disc.png")));
        const std::optional<QString> out = runImageConversion(
            path("disc.png"), ImageOutputFormat(format), 95, ImageDimensionsPreset::original, false, true,
            path(QStringLiteral("disc-out-%1").arg(format)));
        QVERIFY(out);
        const QImage read(*out);
        QCOMPARE(read.size(), QSize(320, 240));
        // Four points lie near the corners. The fifth, (40, 120), is level with the disc's centre
        // but 120 pixels to its left, outside the radius of 70.
        for (const QPoint corner :
             {QPoint(2, 2), QPoint(317, 2), QPoint(2, 237), QPoint(317, 237), QPoint(40, 120)}) {
            const QRgb pixel = read.pixel(corner);
            if (keepsAlpha) {
                QCOMPARE(qAlpha(pixel), 0);
            } else {
                QCOMPARE(qAlpha(pixel), 255);
                // The painted backdrop reaches 235 at most, so a limit of 245 tells a replaced
                // background from one that was merely left as it was.
                QVERIFY2(qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245,
                         "background is white");
            }
        }
        // The centre must stay opaque and red. It was painted near (200, 40, 30), and the limits
        // leave room for noise and JPEG loss.
        const QRgb centre = read.pixel(160, 120);
        QCOMPARE(qAlpha(centre), 255);
        QVERIFY(qRed(centre) > 170 && qGreen(centre) < 80);
    }

    void backgroundRemovalLeavesPicturesWithoutForeground_data() {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("grey") << QColor(128, 128, 128);
        QTest::newRow("white") << QColor(Qt::white);
    }
    // With one colour throughout there is nothing to tell apart from the background. The
    // conversion must still deliver a file, with the picture unchanged and not emptied.
    void backgroundRemovalLeavesPicturesWithoutForeground() {
        QFETCH(QColor, colour);
        QImage uniform(200, 150, QImage::Format_RGB32);
        uniform.fill(colour);
        QVERIFY(uniform.save(path("uniform.png")));
        const std::optional<QString> out =
            runImageConversion(path("uniform.png"), ImageOutputFormat::png, 95,
                               ImageDimensionsPreset::original, false, true, path("uniform-out.png"));
        QVERIFY(out);
        // Image comparison also looks at the pixel format, and the reader may return another one
        // than the source had. Since PNG is lossless, the colours can then be compared exactly.
        const QImage read = QImage(*out).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(read, uniform);
    }

    void filesWithSeveralImagesGiveNothing() {
        QVERIFY(writeFile(path("pages.tiff"), fixtures::multiPageTiff(2)));
        QCOMPARE(convert(path("pages.tiff"), ImageOutputFormat::png, "pages.png"), std::nullopt);
        QVERIFY(!QFile::exists(path("pages.png")));
        // The same fixture with a single page must convert. This shows that the refusal above
        // comes from the number of pages and not from the TIFF itself.
        QVERIFY(writeFile(path("page.tiff"), fixtures::multiPageTiff(1)));
        QVERIFY(convert(path("page.tiff"), ImageOutputFormat::png, "page.png"));

        // An animated PNG, whose acTL chunk Qt ignores when it reads the first frame.
        QImage frame(8, 8, QImage::Format_RGB32);
        frame.fill(Qt::red);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            frame.save(&buffer, "PNG");
        }
        // The length of 20 is passed because the data holds zero bytes, at which QByteArray would
        // otherwise stop. The literal is split after \x08 because a following "ac" would be read
        // as more hex digits. The chunk announces eight data bytes, the first four being a frame
        // count of 2.
        const QByteArray acTL("\0\0\0\x08"
                              "acTL"
                              "\0\0\0\x02"
                              "\0\0\0\0"
                              "\0\0\0\0",
                              20);
        // The first 33 bytes are the PNG signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4 =
        // 25). The new chunk thus lands between IHDR and the image data, where an animated PNG has
        // to carry it.
        QVERIFY(writeFile(path("moving.png"), png.left(33) + acTL + png.mid(33)));
        QCOMPARE(convert(path("moving.png"), ImageOutputFormat::jpeg, "moving.jpg"), std::nullopt);
    }

    void heicRoundTrip() {
        if (!HeifLibrary::canEncodeHevc())
            QFAIL("libheif has no HEVC encoder here (scripts/setup installs it)");
        QImage image(96, 64, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        QVERIFY(image.save(path("red.png")));
        const std::optional<QString> heic = convert(path("red.png"), ImageOutputFormat::heic, "red.heic");
        QVERIFY(heic);
        QVERIFY(ImageFiles::isHeifFile(*heic));
        // The way back also crops: 96 by 64 becomes 64 by 64, so reading HEIC and cropping are
        // tested together. The colour limits are wide because HEIC at quality 90 is lossy.
        const std::optional<QString> back =
            convert(*heic, ImageOutputFormat::png, "back.png", ImageDimensionsPreset::square);
        QVERIFY(back);
        const QImage read(*back);
        QCOMPARE(read.size(), QSize(64, 64));
        QVERIFY(qRed(read.pixel(32, 32)) > 150 && qGreen(read.pixel(32, 32)) < 100);
    }

    void colourProfileTravels_data() {
        QTest::addColumn<int>("format");
        for (const ImageOutputFormat format : {ImageOutputFormat::png, ImageOutputFormat::jpeg,
                                               ImageOutputFormat::webp, ImageOutputFormat::tiff})
            QTest::newRow(qPrintable(rawValue(format))) << int(format);
    }
    void colourProfileTravels() {
        QFETCH(int, format);
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 30));
        // This labels the pixels as Display P3 without changing their values. The PNG stores the
        // label, and the converter has to carry it into the output, or the same numbers would be
        // shown as other colours.
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QVERIFY(image.save(path("wide.png")));
        const std::optional<QString> out = runImageConversion(
            path("wide.png"), ImageOutputFormat(format), 90, ImageDimensionsPreset::original, false, false,
            path(QStringLiteral("wide-out-%1").arg(format)));
        QVERIFY(out);
        const QImage read(*out);
        QCOMPARE(read.size(), QSize(48, 32));
        QCOMPARE(read.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }

    // At quality 100 WebP is lossless: every pixel comes back as it went in, transparency included.
    void webpAtFullQualityIsLossless() {
        QImage image(33, 17, QImage::Format_ARGB32);
        // The largest values are 32 * 7 = 224 and 16 * 13 = 208, so red and green fit a byte; blue
        // is brought into range by the remainder. Columns 0 to 3 are fully transparent.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba(x * 7, y * 13, (x * y) % 256, x < 4 ? 0 : 255));
        QVERIFY(image.save(path("exact.png")));
        const std::optional<QString> out =
            runImageConversion(path("exact.png"), ImageOutputFormat::webp, 100,
                               ImageDimensionsPreset::original, false, false, path("exact.webp"));
        QVERIFY(out);
        const QImage read = QImage(*out).convertToFormat(QImage::Format_ARGB32);
        // Comparison starts at column 4, since the colour beneath fully transparent pixels is not
        // part of what is checked. For those columns the alpha at (0, 0) is tested instead.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 4; x < image.width(); ++x)
                QCOMPARE(read.pixel(x, y), image.pixel(x, y));
        QCOMPARE(qAlpha(read.pixel(0, 0)), 0);
    }

    // A camera's tags (maker, date, place) travel from JPEG and HEIC sources into every output type; the
    // tags that described the old pixels do not.
    void metadata_data() {
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("preserve");
        // Two sources, five output types and both settings of the switch make 20 rows.
        for (const QString& sourceType : {QStringLiteral("jpeg"), QStringLiteral("heic")})
            for (const ImageOutputFormat format :
                 {ImageOutputFormat::jpeg, ImageOutputFormat::png, ImageOutputFormat::webp,
                  ImageOutputFormat::tiff, ImageOutputFormat::heic}) {
                const QString name = sourceType + QStringLiteral(" to ") + rawValue(format);
                QTest::newRow(qPrintable(name + " kept")) << sourceType << int(format) << true;
                QTest::newRow(qPrintable(name + " dropped")) << sourceType << int(format) << false;
            }
    }
    void metadata() {
        QFETCH(QString, sourceType);
        QFETCH(int, format);
        QFETCH(bool, preserve);
        QImage stored(40, 30, QImage::Format_RGB32);
        stored.fill(Qt::yellow);
        const QString source = path(QStringLiteral("camera.") + sourceType);
        if (sourceType == QLatin1String("jpeg")) {
            QVERIFY(writeFile(source, fixtures::jpegWithOrientation(stored, 6)));
            auto image = Exiv2::ImageFactory::open(source.toStdString());
            image->readMetadata();
            // Starts from the tags already in the file, so that orientation 6 from the fixture
            // stays beside the camera tags. Writing a fresh set would lose it and the picture
            // would no longer need turning.
            Exiv2::ExifData exif = image->exifData();
            setCameraTags(exif);
            image->setExifData(exif);
            image->writeMetadata();
        } else {
            // For HEIC the tags are serialised to a plain EXIF block and handed to the encoder
            // together with the pixels. No orientation is set here, so this source is already
            // upright.
            Exiv2::ExifData exif;
            setCameraTags(exif);
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            const QByteArray heic = ImageFiles::encodeHeif(
                stored, 90, QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())));
            QVERIFY(writeFile(source, heic));
        }
        const std::optional<QString> out = runImageConversion(
            source, ImageOutputFormat(format), 80, ImageDimensionsPreset::original, preserve, false,
            path(QStringLiteral("meta-%1-%2-%3").arg(sourceType).arg(format).arg(preserve)));
        QVERIFY(out);
        Exiv2::ExifData exif;
        if (format == int(ImageOutputFormat::heic)) {
            // libexiv2 0.27 cannot find the EXIF of a HEIC stored as a grid of tiles: libheif hands it over.
            const QByteArray block = ImageFiles::HeifFile(*out).exif();
            // An empty block leaves the tag set empty, and the orientation check below then fails
            // the row.
            if (!block.isEmpty())
                Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                                          uint32_t(block.size()));
        } else {
            auto written = Exiv2::ImageFactory::open(out->toStdString());
            written->readMetadata();
            exif = written->exifData();
        }
        const auto has = [&exif](const char* key) { return exif.findKey(Exiv2::ExifKey(key)) != exif.end(); };
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // The orientation tag is required even when the metadata is dropped, and must say 1,
        // because the pixels were turned already. A kept 6 would turn the JPEG source's picture a
        // second time in a viewer.
        QVERIFY(orientation != exif.end());
        QCOMPARE(orientation->toLong(), 1L);
        // One comparison covers both directions: with the switch on the tags must be there, with
        // it off they must be gone, the place included.
        for (const char* key : {"Exif.Image.Make", "Exif.Photo.DateTimeOriginal", "Exif.GPSInfo.GPSLatitude"})
            QVERIFY2(has(key) == preserve, key);
        if (preserve) {
            QCOMPARE(exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"))->toString(),
                     std::string("2024:05:17 09:41:00"));
            QCOMPARE(exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"))->toString(),
                     std::string("48/1 51/1 2400/100"));
        }
        QVERIFY(!has("Exif.Photo.PixelXDimension"));
        // The JPEG source is stored as 40 by 30 and turned by its tag to 30 by 40. The HEIC source
        // has no such tag and keeps its sides.
        const QSize upright = sourceType == QLatin1String("jpeg") ? QSize(30, 40) : QSize(40, 30);
        if (format == int(ImageOutputFormat::heic)) {
            const ImageFiles::HeifPicture picture = ImageFiles::readHeif(*out);
            QCOMPARE(picture.image.size(), upright);
        } else {
            QImageReader reader(*out);
            QCOMPARE(reader.size(), upright);
            // The size comes from the header alone. Decoding as well shows that adding the tags
            // left the picture data readable.
            QVERIFY(!reader.read().isNull());
        }
    }

    // Content that is no image and a file that does not exist must end the same way, with nullopt.
    void unreadableInputGivesNothing() {
        QVERIFY(writeFile(path("junk.jpg"), "junk"));
        QCOMPARE(convert(path("junk.jpg"), ImageOutputFormat::png, "junk.png"), std::nullopt);
        QCOMPARE(convert(path("missing.jpg"), ImageOutputFormat::png, "missing.png"), std::nullopt);
    }
};

// Runs with a core application and no window system, which is enough for QImage and its readers.
QTEST_GUILESS_MAIN(TestImageConversion)
#include "tst_imageconversion.moc"
