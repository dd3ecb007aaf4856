// The conversion job: naming and placement of outputs, collisions, overwrite mode, cancellation,
// failures, progress and the completion notification, on small media made here.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"
#include "ProgramEnd.h"

#include "platform/AppPaths.h"
#include "platform/ImageFiles.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/ImageConverter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace ConversionExporter;

// The CRC of a PNG chunk's type and data.
quint32 pngCrc(const QByteArray& bytes) {
    // The CRC-32 that PNG prescribes: it starts from all ones, takes each byte lowest bit first
    // and is inverted at the end.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 when it is not, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of a few bytes whose header declares `width` × `height` pixels.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    // A real 8 × 8 picture supplies valid chunks around the header; only the declared size and its
    // checksum are changed afterwards. The file stays tiny while a reader that trusts the header
    // sees the large size.
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray png;
    {
        // The inner block ends the buffer's use of the array before its bytes are edited below.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "PNG");
    }
    // PNG stores its integers with the highest byte first, whatever the order of the machine.
    const auto be32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        qToBigEndian(v, bytes.data());
        return bytes;
    };
    // Width starts at byte 16: 8 bytes of signature, 4 of chunk length and 4 of chunk type come
    // before it. Width and height take 4 bytes each.
    png.replace(16, 8, be32(width) + be32(height)); // IHDR width and height
    // The checksum covers the 4 type bytes and 13 data bytes from byte 12 on, 17 in all, and
    // stands right after them at 12 + 17 = 29. It has to be computed after the size is replaced,
    // or it would not match and a reader could reject the header.
    png.replace(29, 4, be32(pngCrc(png.mid(12, 17))));
    return png;
}

// A small tmpfs of the test's own (mounting needs root), unmounted at the end.
class FullDisk final {
public:
    // A mount that fails is no error here: the object is still made, mounted() says false and the
    // caller decides what to do.
    explicit FullDisk(const QString& root)
        : m_root(root) {
        QDir().mkpath(root);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=4m"), QStringLiteral("tmpfs"), root}) == 0;
    }
    ~FullDisk() {
        // The lazy unmount detaches the folder even if something still has a file open on it. It
        // runs only for a mount made by this object, so a plain folder is left alone.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_root});
    }
    // A copy would unmount the same folder a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString root() const { return m_root; }
    // Takes every byte but the last `spare` ones.
    bool fill(qint64 spare) const {
        const QByteArray name = QFile::encodeName(m_root + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // Whole chunks are written until the disk refuses. A write near the end may take only part
        // of a chunk, so the count goes by what write returned.
        const QByteArray chunk(64 * 1024, 'x');
        qint64 written = 0;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n <= 0)
                break;
            written += n;
        }
        // errno is read straight after the failed write, before another call can change it, and
        // must say that the disk is full; another error makes fill return false. Cutting the
        // filler then gives back its last `spare` bytes: with 8192 the file ends 8192 bytes short
        // of what was written. The max keeps the length from going below zero when less than
        // `spare` was written.
        const bool full = errno == ENOSPC && ::ftruncate(fd, std::max<qint64>(0, written - spare)) == 0;
        ::close(fd);
        return full;
    }

private:
    QString m_root;
    bool m_mounted = false;
};

// The tests follow one pattern: make small media, build a request with requestFor, run it with
// runJob, then check the recorded run, the files on disk and, where it matters, the progress and
// the notifications. They share one temporary folder, so each test works in subfolders of its own;
// reusing another test's name could turn up as an unexpected collision number or a file too many.
class TestConversionJob final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // The length is set to 0.5 s whatever the caller asks for, which keeps the conversions short.
    // Failure ends the whole program, since a helper that returns a path cannot fail the test that
    // called it.
    QString wav(const QString& relative, fixtures::AudioSpec wanted = {}) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        wanted.seconds = 0.5;
        if (!fixtures::writeAudio(p, wanted))
            qFatal("cannot make %s", qPrintable(p));
        return p;
    }
    // Makes the parent folders too and returns the full path, so a call can stand directly in a
    // list of sources.
    QString png(const QString& relative, QSize size = {64, 48}) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(20, 120, 200));
        image.save(p, "PNG");
        return p;
    }

private Q_SLOTS:
    void etaText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Exactly 5 seconds gives no text while 5.5 does: the time has to be above 5. Fractions
        // are cut, not rounded, so 59.9 reads 59s and does not become 1:00.
        QTest::newRow("5.0") << 5.0 << "";
        QTest::newRow("5.5") << 5.5 << "~5s remaining";
        QTest::newRow("59.9") << 59.9 << "~59s remaining";
        QTest::newRow("60") << 60.0 << "~1:00 remaining";
        // Minutes are not split into hours: 3725 = 62 × 60 + 5, and the seconds are padded to two
        // digits.
        QTest::newRow("3725") << 3725.0 << "~62:05 remaining";
        // A value that is no usable time gives empty text, never a number made from it.
        QTest::newRow("nan") << std::nan("") << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("negative") << -30.0 << "";
    }
    void etaText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The full name is needed because the slot of the same name hides the function inside this
        // class.
        QCOMPARE(ConversionExporter::etaText(seconds), text);
    }

    void names_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("final");
        // Only the last extension is replaced; the earlier dot belongs to the name.
        QTest::newRow("inner dots") << "take.final.wav"
                                    << "/T/take.final.mp3"
                                    << "/S/take.final.mp3";
        QTest::newRow("no dot") << "README"
                                << "/T/README.mp3"
                                << "/S/README.mp3";
        // A dot at the very start does not begin an extension, so the whole name is kept and the
        // new extension added.
        QTest::newRow("leading dot") << ".hidden"
                                     << "/T/.hidden.mp3"
                                     << "/S/.hidden.mp3";
        // With no relative path the two functions fall back differently: the temporary name
        // becomes "output", while the destination takes its name from the source, song.wav.
        QTest::newRow("empty") << ""
                               << "/T/output.mp3"
                               << "/S/song.mp3";
        // Folders are kept in the scratch path, where files of equal name must stay apart, and
        // dropped from the flat destination.
        QTest::newRow("folders") << "Album/CD1/01.flac"
                                 << "/T/Album/CD1/01.mp3"
                                 << "/S/01.mp3";
        // The ".." parts are dropped and the rest is kept, so the path ends at /T/etc/x.mp3 and
        // cannot leave /T.
        QTest::newRow("climbing out") << "../../etc/x.wav"
                                      << "/T/etc/x.mp3"
                                      << "/S/x.mp3";
    }
    void names() {
        QFETCH(QString, relativePath);
        QFETCH(QString, temporary);
        QFETCH(QString, final);
        QCOMPARE(outputFileName("/T", relativePath, "mp3"), temporary);
        // With no output folder given, the flat mode places the result in the source's own folder,
        // here /S.
        QCOMPARE(destinationURL(relativePath, "mp3", "/S/song.wav", ConversionOutputMode::flatFolder,
                                std::nullopt),
                 std::optional(final));
    }

    void mirroredFoldersStayInsideTheOutputFolder() {
        const QString out = path("mirror-out");
        QDir().mkpath(out);
        QDir().mkpath(path("elsewhere"));
        // The link lies inside the output folder but leads out of it, so a check on the text of
        // the path alone would let the output through.
        QVERIFY(QFile::link(path("elsewhere"), out + "/link"));
        QCOMPARE(destinationURL("link/x.wav", "m4a", "/S/x.wav", ConversionOutputMode::mirrorTree, out),
                 std::nullopt);
        // The refusal must also come before any folder is made behind the link.
        QVERIFY(QDir(path("elsewhere")).isEmpty());
        // A climbing path is not refused: its ".." is dropped and the file lands in x inside the
        // output folder.
        const std::optional<QString> climbed =
            destinationURL("../x/y.wav", "m4a", "/S/y.wav", ConversionOutputMode::mirrorTree, out);
        QVERIFY(climbed);
        // The canonical path is compared because the temporary folder may itself be reached
        // through a link.
        QVERIFY(climbed->startsWith(QFileInfo(out).canonicalFilePath() + "/x/"));
    }

    void flatOutputNumbersNameCollisions() {
        if (!lamePath())
            QFAIL("lame is not installed (scripts/setup installs it)");
        // Two sources of the same name from different folders meet in one flat output folder.
        const QString a = wav("flat/a/x.wav");
        const QString b = wav("flat/b/x.wav");
        ConversionOptions o;
        o.audioFormat = AudioOutputFormat::mp3;
        o.mp3Bitrate = 128;
        o.outputFolder = QUrl::fromLocalFile(path("flat/F"));
        const auto run = runJob(requestFor({a, b}, o));
        QVERIFY(run->completed);
        // The first file keeps the plain name and the second gets " 2". The outputs are listed in
        // the order of the sources.
        QCOMPARE(run->outputs, (QList<QUrl>{QUrl::fromLocalFile(path("flat/F/x.mp3")),
                                            QUrl::fromLocalFile(path("flat/F/x 2.mp3"))}));
        // Probing the content shows that each file really is MP3 and does not merely carry the
        // extension.
        for (const QUrl& url : run->outputs)
            QCOMPARE(
                fixtures::stream(fixtures::probe(url.toLocalFile()), "audio").value("codec_name").toString(),
                "mp3");
        QCOMPARE(run->sources, (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    }

    void mirroredTreeRebuildsTheFolders() {
        const QString flac = path("music/Album/CD1/01.flac");
        QDir().mkpath(QFileInfo(flac).path());
        QVERIFY(fixtures::writeAudio(flac, {44100, 2, AV_CODEC_ID_FLAC, 0.5}));
        ConversionOptions o;
        o.audioFormat = AudioOutputFormat::m4a;
        o.outputMode = ConversionOutputMode::mirrorTree;
        o.outputFolder = QUrl::fromLocalFile(path("music/F"));
        // The folder itself is the source, and its own name becomes the first level of the tree:
        // Album/CD1/01.m4a below the output folder.
        const auto run = runJob(requestFor({path("music/Album")}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("music/F/Album/CD1/01.m4a"))});
        QCOMPARE(fixtures::stream(fixtures::probe(path("music/F/Album/CD1/01.m4a")), "audio")
                     .value("codec_name")
                     .toString(),
                 "aac");
    }

    void overwriteNeverLosesAFile() {
        // Converting to another type: the source goes once its output is in place.
        const QString plain = png("over/plain.png");
        ConversionOptions o;
        o.outputMode = ConversionOutputMode::overwrite;
        o.imageFormat = ImageOutputFormat::jpeg;
        auto run = runJob(requestFor({plain}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("over/plain.jpg"))});
        QVERIFY(!QFile::exists(plain));
        // The reader reports the format it can actually read, so a PNG that was only renamed to
        // .jpg would give png here.
        QCOMPARE(QImageReader(path("over/plain.jpg")).format(), QByteArray("jpeg"));

        // An unrelated file holding the target's name stays as it was.
        const QString photo = png("over/photo.png");
        // The name that photo.png would take as a JPEG is already in use by a file the job did not
        // make.
        QVERIFY(writeFile(path("over/photo.jpg"), "not ours"));
        run = runJob(requestFor({photo}, o));
        // The output moves on to a numbered name, and the source still goes, since its own output
        // is in place.
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("over/photo 2.jpg"))});
        QCOMPARE(readFile(path("over/photo.jpg")), QByteArray("not ours"));
        QVERIFY(!QFile::exists(photo));
        QCOMPARE(QImageReader(path("over/photo 2.jpg")).format(), QByteArray("jpeg"));

        // The same type: the output takes the source's place; an extension in other case is the same file.
        const QString upper = png("over/shot.PNG", {30, 20});
        o.imageFormat = ImageOutputFormat::png;
        o.imageDimensions = ImageDimensionsPreset::square;
        run = runJob(requestFor({upper}, o));
        // The output keeps the spelling shot.PNG; it is neither numbered nor placed next to the
        // source as shot.png.
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(upper)});
        QCOMPARE(QImage(upper).size(), QSize(20, 20));
        // The four are plain.jpg, photo.jpg, photo 2.jpg and shot.PNG. Hidden files are counted
        // too, so a temporary file left behind would make it five.
        QCOMPARE(QDir(path("over")).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    // A disk that fills up while an output is written: every kind of output in overwrite mode, with the
    // scratch folder on the same disk (as when the home folder is there too). The source stays as it was
    // and nothing half-written is placed.
    void aFullDiskNeverCostsASource_data() {
        QTest::addColumn<QString>("source");
        // The number in `format` belongs to a different enum for each kind, so it may be cast back
        // only after `kind` has been checked.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        const int image = int(MediaType::image), audio = int(MediaType::audio), video = int(MediaType::video);
        QTest::newRow("JPEG over itself") << "photo.jpg" << image << int(ImageOutputFormat::jpeg);
        QTest::newRow("HEIC over itself") << "photo.heic" << image << int(ImageOutputFormat::heic);
        QTest::newRow("PNG to TIFF") << "photo.png" << image << int(ImageOutputFormat::tiff);
        QTest::newRow("PNG to WebP") << "photo.png" << image << int(ImageOutputFormat::webp);
        QTest::newRow("WAV to M4A") << "take.wav" << audio << int(AudioOutputFormat::m4a);
        QTest::newRow("WAV to MP3") << "take.wav" << audio << int(AudioOutputFormat::mp3);
        QTest::newRow("MP4 over itself") << "clip.mp4" << video << int(VideoOutputFormat::h264);
    }
    void aFullDiskNeverCostsASource() {
        QFETCH(QString, source);
        QFETCH(int, kind);
        QFETCH(int, format);
        // The source is made on the ordinary disk first and copied over later, so that the small
        // disk holds nothing but the copy, the two folders and the filler.
        const QString made = path(QStringLiteral("full-sources/") + source);
        QDir().mkpath(QFileInfo(made).path());
        ConversionOptions o;
        o.outputMode = ConversionOutputMode::overwrite;
        if (kind == int(MediaType::image)) {
            // Neighbouring pixels differ widely, which compresses badly and makes the output
            // outgrow the little space left. Red along the first row runs 0, 138, 25: 7919 % 251 =
            // 138 and 15838 % 251 = 25.
            QImage noise(320, 240, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y,
                                   qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + y * 3) % 241));
            // HEIC goes through the program's own writer; for the others save picks the format
            // from the file's extension.
            if (source.endsWith(QLatin1String(".heic")))
                QVERIFY(ImageFiles::writeHeif(noise, made, 90));
            else
                QVERIFY(noise.save(made, nullptr, 95));
            o.imageFormat = ImageOutputFormat(format);
        } else if (kind == int(MediaType::audio)) {
            fixtures::AudioSpec wanted;
            wanted.seconds = 1;
            QVERIFY(fixtures::writeAudio(made, wanted));
            o.audioFormat = AudioOutputFormat(format);
        } else {
            fixtures::VideoSpec wanted;
            wanted.audio = true;
            wanted.audioCodec = AV_CODEC_ID_AAC;
            QVERIFY(fixtures::writeVideo(made, wanted));
            o.videoFormat = VideoOutputFormat(format);
        }
        // Kept in memory for the byte-for-byte comparison at the end; checking that it is not
        // empty keeps two empty reads from passing as equal.
        const QByteArray original = readFile(made);
        QVERIFY(!original.isEmpty());

        // The object unmounts the disk when the test returns, by a failed check or a skip as well.
        const FullDisk disk(path(QStringLiteral("full-disk")));
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root); the full disk is not tried");
        const QString folder = disk.root() + QStringLiteral("/files");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(disk.root() + QStringLiteral("/scratch")));
        const QString sourcePath = folder + u'/' + source;
        // The copy has to come before the disk is filled, or there would be no room for it.
        QVERIFY(QFile::copy(made, sourcePath));
        QVERIFY(disk.fill(8 * 1024));

        ConversionRequest request = requestFor({sourcePath}, o);
        // With the scratch folder on the full disk the encoder itself runs out of space.
        // Elsewhere, only the final placement would meet the full disk.
        request.tempFolder = QUrl::fromLocalFile(disk.root() + QStringLiteral("/scratch"));
        const auto run = runJob(std::move(request));
        // The job still runs to its end; a file that fails gives no output but does not stop the
        // job.
        QVERIFY(run->completed);
        QCOMPARE(run->outputs, QList<QUrl>());
        QCOMPARE(readFile(sourcePath), original);
        // Hidden files are listed as well, so a partial output under a temporary name would be
        // found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{source});
    }

    void videoAsAudioOnlyGivesPcmWav() {
        const QString clip = path("clips/clip.mov");
        QDir().mkpath(QFileInfo(clip).path());
        QVERIFY(fixtures::writeVideo(clip, {160, 120, {30, 1}, 15, 0, AV_CODEC_ID_MPEG4, true}));
        ConversionOptions o;
        o.videoAsAudioOnly = true;
        o.audioFormat = AudioOutputFormat::wav;
        ShelfProgressState progress;
        QList<bool> indeterminate;
        // A running phase without a percentage is an indeterminate one. Each change is noted
        // because that state is over by the time the job has ended.
        connect(&progress, &ShelfProgressState::phaseChanged, this, [&] {
            if (progress.phase().isRunning())
                indeterminate.append(!progress.phase().percent());
        });
        ConversionRequest request = requestFor({clip}, o);
        request.progress = &progress;
        const auto run = runJob(request);
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("clips/clip.wav"))});
        const QJsonObject audio = fixtures::stream(fixtures::probe(path("clips/clip.wav")), "audio");
        QCOMPARE(audio.value("codec_name").toString(), "pcm_s16le");
        // A single file has no steps to count between start and end, so the ring must have been
        // indeterminate at least once while it ran.
        QVERIFY(indeterminate.contains(true));
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    void theSameFileTwiceIsConvertedOnce() {
        const QString a = png("twice/a.png");
        ConversionOptions o;
        o.imageFormat = ImageOutputFormat::webp;
        // Three spellings of one file: its path, the folder that holds it and a path through "..".
        // The sources have to be compared after the folder is expanded and the path resolved, or
        // the extra ones would give a.webp again under numbered names.
        const auto run = runJob(requestFor({a, path("twice"), path("twice/../twice/a.png")}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("twice/a.webp"))});
    }

    // A job that converts nothing fails (red ring) only with a notification saying why; with nothing to
    // convert it is simply done.
    void nothingConverted_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("body");
        QTest::newRow("every file failed") << QStringList{"bad/broken.png", "bad/broken.wav"} << false << true
                                           << "2 files could not be converted: broken.png, broken.wav";
        // An empty list is not a failure: the progress goes back to idle and nothing is sent.
        QTest::newRow("empty list") << QStringList{} << false << false << "";
        QTest::newRow("no encoder for an MP3")
            << QStringList{"bad/good.wav"} << true << true
            << "1 file could not be converted: good.wav (MP3 needs the lame encoder, which is not installed)";
        // The job does not run at all then: the picture gives no output either, and is named.
        QTest::newRow("no encoder for an MP3, and a picture")
            << QStringList{"bad/good.wav", "bad/broken.png"} << true << true
            << "2 files could not be converted: good.wav (MP3 needs the lame encoder, which is not "
               "installed), "
               "broken.png (MP3 needs the lame encoder, which is not installed)";
    }
    void nothingConverted() {
        QFETCH(QStringList, files);
        QFETCH(bool, mp3);
        QFETCH(bool, failed);
        QFETCH(QString, body);
        // The names say picture and audio but the contents are neither, so the files are accepted
        // by type and fail only when read.
        QVERIFY(writeFile(path("bad/broken.png"), "not a picture"));
        QVERIFY(writeFile(path("bad/broken.wav"), "RIFF but not really"));
        wav("bad/good.wav");
        QStringList paths;
        for (const QString& f : files)
            paths.append(path(f));
        // It has to be there before the job runs, or a notification sent at the end would find
        // nobody to receive it.
        RecordingNotificationServer server;
        ShelfProgressState progress;
        ConversionOptions o;
        o.audioFormat = mp3 ? AudioOutputFormat::mp3 : AudioOutputFormat::wav;
        o.outputFolder = QUrl::fromLocalFile(path("bad/out"));
        ConversionRequest request = requestFor(paths, o);
        // A path where no program exists stands for a missing encoder, whether or not lame is
        // installed on this machine.
        if (mp3)
            request.lamePath = path("bad/no-such-lame");
        request.progress = &progress;
        // The job has to remove this folder itself, on failure too, so its path is noted before
        // the run.
        const QString scratch = request.tempFolder.toLocalFile();
        const auto run = runJob(request);
        QVERIFY(run->completed);
        QVERIFY(run->outputs.isEmpty());
        QCOMPARE(progress.phase().kind(),
                 failed ? ShelfProgressState::Phase::Case::error : ShelfProgressState::Phase::Case::idle);
        QVERIFY(!QFileInfo::exists(scratch));
        // An output folder that did not exist before must not be left behind empty when nothing
        // was placed in it.
        QVERIFY(!QFileInfo::exists(path("bad/out")));
        if (failed) {
            // The notification can arrive after the job has ended, so the check is repeated until
            // it does.
            QTRY_COMPARE(server.received.size(), 1);
            QCOMPARE(server.received.first().first, "Nothing Converted");
            QCOMPARE(server.received.first().second, body);
        } else {
            // Nothing can be waited for when no notification is expected; the pause gives a wrong
            // one time to arrive.
            QTest::qWait(100);
            QVERIFY(server.received.isEmpty());
        }
    }

    // Files that give no output are named after the outputs' line: a picture too large for this
    // machine's memory (refused before it is decoded), a name too long for the file system.
    void failuresAreNamed() {
        RecordingNotificationServer server;
        const QString good = png("named/good.png");
        // 60,000 × 60,000 pixels at 4 bytes each would take 14.4 GB once decoded, though the file
        // itself is tiny.
        QVERIFY(writeFile(path("named/huge.png"), pngDeclaring(60000, 60000)));
        // Shows that the header is accepted as it stands; otherwise the file would fail as
        // unreadable and not for its size.
        QCOMPARE(QImageReader(path("named/huge.png")).size(), QSize(60000, 60000));
        // 251 letters and ".png" make 255 bytes, the longest name common Linux file systems take.
        // The source can therefore be written, but with ".tiff" the output's name is 256 bytes
        // long.
        const QString longName = png(QStringLiteral("named/") + QString(251, u'n') + QStringLiteral(".png"));
        ConversionOptions o;
        o.imageFormat = ImageOutputFormat::tiff;
        const auto run = runJob(requestFor({good, path("named/huge.png"), longName}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("named/good.tiff"))});
        // One notification carries both lines, and the failed files are named in the order they
        // were given.
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().first, "Conversion Complete");
        QCOMPARE(
            server.received.first().second,
            QStringLiteral("1 file ready on \"Photos \u2014 Converted\"\n2 files could not be converted: "
                           "huge.png (too large to convert), ") +
                QString(251, u'n') + QStringLiteral(".png (name too long)"));
    }

    // Another Brimvale's clean-up of leftover scratch folders (at its first conversion) leaves the
    // folder of a job that runs here alone, and removes only what no running job holds.
    void aRunningJobsScratchFolderIsNotALeftover() {
        // Made by this process, which goes on holding it while the other program runs.
        const QString live = ConversionExporter::makeTempFolder().toLocalFile();
        QVERIFY(writeFile(live + QStringLiteral("/photo029.webp"), "being written"));
        // A neighbour with the same kind of name, an upper-case UUID, but made by hand, so no
        // process holds it.
        const QString stale =
            QFileInfo(live).path() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QVERIFY(QDir().mkpath(stale));
        QProcess other;
        // The source named here does not exist. What matters is only that the other program gets
        // as far as making its own scratch folder.
        other.start(QStringLiteral(CONVERSION_QUIT_CHILD), {path("nothing-here.mp4"), path("other-out")});
        QVERIFY(other.waitForStarted());
        QVERIFY(RunningBrimvale::ended(other, 60000));
        // Without this check a child that ended early would leave the live folder alone too, and
        // prove nothing.
        QVERIFY2(other.readAllStandardOutput().startsWith("scratch "),
                 "the other program made no scratch folder");
        QVERIFY(QFileInfo::exists(live + QStringLiteral("/photo029.webp")));
        QVERIFY(!QFileInfo::exists(stale));
        // No job ran on this folder, so nothing else in this test removes it.
        QDir(live).removeRecursively();
    }

    // The whole conversion of a picture counts against the memory budget, not just its decode: a
    // 20,000 × 20,000 PNG decodes within it, but its HEIC encoding does not. It is refused before it is
    // decoded, and named.
    void theWholePictureConversionIsBounded() {
        RecordingNotificationServer server;
        QVERIFY(writeFile(path("bounded/wide.png"), pngDeclaring(20000, 20000)));
        // 20,000 × 20,000 is 400 million pixels, 1.6 GB at 4 bytes each. This first check shows
        // that the decode alone is within the budget, so the refusal below can only come from the
        // cost of the encoding.
        QVERIFY(ImageFiles::fitsDecodeBudget(QSize(20000, 20000)));
        QVERIFY(!pictureFitsConversion(path("bounded/wide.png"), ImageOutputFormat::heic, false));
        // The counterpart: an ordinary picture is let through, so the function does not simply
        // refuse HEIC.
        QVERIFY(pictureFitsConversion(png("bounded/small.png"), ImageOutputFormat::heic, true));
        ConversionOptions o;
        o.imageFormat = ImageOutputFormat::heic;
        const auto run = runJob(requestFor({path("bounded/wide.png")}, o));
        QVERIFY(run->outputs.isEmpty());
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().second,
                 QStringLiteral("1 file could not be converted: wide.png (too large to convert)"));
    }

    // Quitting while a video converts: the program ends at once, its scratch folder gone, no output placed
    // and the source as it was. Waiting for the file would take far longer than the bound, which leaves
    // room for a sanitized build on a busy machine.
    void quittingEndsARunningConversionAtOnce() {
        // A minute at 30 frames a second makes 1800 frames, enough work for the conversion to be
        // still running when the child quits.
        const QString source = path(QStringLiteral("quit/long.mkv"));
        QVERIFY(QDir().mkpath(path("quit/out")));
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/ffmpeg"),
                    {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=640x360:rate=30:duration=60", "-c:v", "mpeg4", "-q:v", "8", source});
        QVERIFY(maker.waitForFinished(120000) && maker.exitCode() == 0);
        const QByteArray original = readFile(source);

        QProcess child;
        child.start(QStringLiteral(CONVERSION_QUIT_CHILD), {source, path("quit/out")});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        // The wait also ends when the child has stopped, so an early crash is reported at once
        // with what it printed and not after a minute.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Output arrives in pieces and each read takes away what it returns, so the pieces
                // are collected; the first line is needed again further down.
                said += child.readAllStandardOutput();
                return said.contains("quitting\n") || child.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(said.contains("quitting\n"), said.constData());
        // Counted from the moment the line was seen, which leaves out the start of the program and
        // of the conversion.
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        // The wait allows 10 seconds while the bound is 6, so a child that ends in between still
        // has its time measured and named in the message.
        QVERIFY(RunningBrimvale::ended(child, 10000));
        const qint64 took = sinceQuit.elapsed();
        qInfo("ended %lld ms after quitting", took);
        QVERIFY2(took < 6000, qPrintable(QStringLiteral("the program took %1 ms to end").arg(took)));
        // Ending fast is not enough: a crash or a kill would be fast too.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The first line is "scratch " and the folder's path. The prefix is 8 characters, so with
        // "scratch /t/A" the line break is at 12 and mid(8, 4) gives /t/A.
        const QByteArray scratch = said.mid(8, said.indexOf('\n') - 8);
        // An empty path never exists, so without this check the next one would pass on missing
        // output.
        QVERIFY(!scratch.isEmpty());
        QVERIFY2(!QFileInfo::exists(QString::fromUtf8(scratch)), scratch.constData());
        QCOMPARE(QDir(path("quit/out")).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(readFile(source), original);
    }

    // FFmpeg's libraries broken on the library path: the audio file fails with the reason in the
    // notification, and the program goes on to the end of its job instead of ending.
    void brokenFFmpegFailsTheFileAndTheProgramGoesOn() {
        RecordingNotificationServer server;
        const QString source = path(QStringLiteral("broken/tone.wav"));
        QVERIFY(QDir().mkpath(path("broken/out")));
        QVERIFY(QDir().mkpath(path("broken/lib")));
        QVERIFY(fixtures::writeAudio(source, {44100, 2, AV_CODEC_ID_PCM_S16LE, 0.5}));
        // The name carries the major version the test was built against, which is the name the
        // loader looks for.
        QFile broken(path("broken/lib/libavformat.so." + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR)));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 letters are no shared library: the loader finds the file and then cannot load it.
        broken.write(QByteArray(4096, 'x'));
        broken.close();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Folders in LD_LIBRARY_PATH are searched before the system's, so the broken file is found
        // first. Only the child gets this environment, and it must be set before the start; this
        // process needs working libraries to make the source.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), path("broken/lib"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(CONVERSION_QUIT_CHILD),
                    {source, path("broken/out"), QStringLiteral("audio")});
        QVERIFY(child.waitForStarted());
        QVERIFY(RunningBrimvale::ended(child, 60000));
        const QByteArray said = child.readAllStandardOutput();
        // The exit is checked before the output, so a child that died while loading the library
        // fails here with its own error text.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        // Printed by the child after its job, so it shows both that the job reached its end and
        // that it gave no files.
        QVERIFY2(said.contains("outputs 0\n"), said.constData());
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().first, ConversionExporter::failureTitle());
        QCOMPARE(server.received.first().second,
                 QStringLiteral(
                     "1 file could not be converted: tone.wav (FFmpeg's libraries could not be loaded)"));
        QCOMPARE(readFile(source).size() > 0, true);
    }

    void cancellation_data() {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("before the first file") << true;
        QTest::newRow("while the last file converts") << false;
    }
    void cancellation() {
        QFETCH(bool, beforeStart);
        RecordingNotificationServer server;
        // The flag is written into the folder's name as 1 or 0, which gives each row a folder of
        // its own.
        const QString a = wav(QStringLiteral("cancel%1/a.wav").arg(beforeStart));
        ShelfProgressState progress;
        ConversionOptions o;
        o.audioFormat = AudioOutputFormat::aiff;
        ConversionRequest request = requestFor({a}, o);
        request.progress = &progress;
        // Set before the job starts, so the job must look at the flag before it takes its first
        // file.
        if (beforeStart)
            request.cancelFlag->set(true);
        else
            connect(&progress, &ShelfProgressState::phaseChanged, this, [&] {
                // With a single file the ring is indeterminate while that file converts, which
                // makes this the moment to cancel. The handler is tested first because it may not
                // be set yet; the second pair of brackets calls it.
                if (progress.phase().isRunning() && !progress.phase().percent() && progress.cancelHandler())
                    progress.cancelHandler()();
            });
        const QString scratch = request.tempFolder.toLocalFile();
        const auto run = runJob(request);
        QVERIFY(run->cancelled);
        // A run ends either cancelled or completed. One cancelled during its last file must not
        // count as completed, even if that conversion was almost through.
        QVERIFY(!run->completed);
        QVERIFY(!QFileInfo::exists(QFileInfo(a).path() + "/a.aiff"));
        QVERIFY(!QFileInfo::exists(scratch));
        // Cancelling is no failure: the ring goes back to idle, not to the error state, and no
        // notification follows.
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::idle);
        QCOMPARE(progress.label(), QString());
        QTest::qWait(100);
        QVERIFY(server.received.isEmpty());
    }

    void completionNotification_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        // The rows differ in the plural as well as the number: "1 file" but "2 files".
        QTest::newRow("one") << 1 << "1 file ready on \"Photos \u2014 Converted\"";
        QTest::newRow("two") << 2 << "2 files ready on \"Photos \u2014 Converted\"";
    }
    void completionNotification() {
        QFETCH(int, count);
        QFETCH(QString, body);
        RecordingNotificationServer server;
        QStringList images;
        // The count is part of the folder's name, so the rows do not find each other's outputs and
        // get numbered names.
        for (int i = 0; i < count; ++i)
            images.append(png(QStringLiteral("notify%1/%2.png").arg(count).arg(i)));
        ConversionOptions o;
        o.imageFormat = ImageOutputFormat::tiff;
        const auto run = runJob(requestFor(images, o));
        QCOMPARE(run->outputs.size(), count);
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().first, "Conversion Complete");
        QCOMPARE(server.received.first().second, body);
    }

    void progressAdvancesByMediaWeight() {
        ShelfProgressState progress;
        QList<double> fractions;
        connect(&progress, &ShelfProgressState::phaseChanged, this, [&] {
            // The start at 0 is left out, so only the step after each finished picture is kept.
            if (progress.phase().percent() && *progress.phase().percent() > 0)
                fractions.append(*progress.phase().percent());
            // A job of pictures alone must show no remaining time at any change of its progress.
            QVERIFY(progress.etaString().isEmpty());
        });
        ConversionOptions o;
        ConversionRequest request =
            requestFor({png("weights/1.png"), png("weights/2.png"), png("weights/3.png")}, o);
        request.progress = &progress;
        const auto run = runJob(request);
        QCOMPARE(run->outputs.size(), 3);
        // Three pictures weigh the same, so each one adds a third.
        QCOMPARE(fractions.size(), 3);
        QVERIFY(qFuzzyCompare(fractions.at(0), 1.0 / 3));
        QVERIFY(qFuzzyCompare(fractions.at(1), 2.0 / 3));
        // The last step stops at 0.99 and not at 1: the ring is not full until the job itself has
        // ended.
        QCOMPARE(fractions.at(2), 0.99);
    }

    void aReplacedJobLeavesTheProgressAlone() {
        ShelfProgressState progress;
        ConversionOptions o;
        ConversionRequest request = requestFor({png("replaced/a.png")}, o);
        request.progress = &progress;
        // The second argument makes runJob return without waiting for the end, so that the
        // progress can be taken over while the job is under way.
        const auto run = runJob(request, false);
        // From here the progress belongs to another task. The job still finishes, but its end must
        // not reset the label or the phase it finds there.
        progress.start("Zipping\u2026");
        QTRY_VERIFY(run->completed);
        QCOMPARE(progress.label(), "Zipping\u2026");
        QVERIFY(progress.phase().isRunning());
    }

    void scratchFolders() {
        const QUrl first = makeTempFolder();
        QVERIFY(isScratchFolder(first.toLocalFile()));
        // Neither the test's own folder nor the application's data folder may count as scratch,
        // since a scratch folder is something that gets deleted with all it holds.
        QVERIFY(!isScratchFolder(path("")));
        QVERIFY(!isScratchFolder(AppPaths::applicationSupport()));
        const QString root = QFileInfo(first.toLocalFile()).path();
        // The link has a proper UUID name in the proper place but leads to the test's own folder,
        // so name and place alone must not be enough.
        QVERIFY(QFile::link(path(""), root + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        const QDir links(root);
        for (const QFileInfo& link :
             links.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (link.isSymLink())
                QVERIFY(!isScratchFolder(link.filePath()));
    }

    void leftoversOfACrashedRunGoAtTheNextStart() {
        const QString root = AppPaths::applicationSupport() + "/ConversionTemp";
        // Named like a real scratch folder, but left by no running process.
        const QString leftover = root + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QVERIFY(writeFile(leftover + "/half.wav", "x"));
        // A file that does not have a scratch folder's name has to survive the clean-up.
        QVERIFY(writeFile(root + "/notes.txt", "keep"));
        QProcess again;
        // The clean-up belongs to the first conversion of a process, so a new one is needed. This
        // same program is started with a single test, scratchFolders, whose call of makeTempFolder
        // sets the clean-up off.
        again.start(QCoreApplication::applicationFilePath(), {"scratchFolders"});
        QVERIFY(again.waitForFinished(60000));
        // Qt Test returns the number of failed tests, so 0 also says that the inner test passed.
        QCOMPARE(again.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(root + "/notes.txt"));
    }
};

// Runs with a QCoreApplication and needs no display: QImage can make, read and write pictures
// without one.
QTEST_GUILESS_MAIN(TestConversionJob)
#include "tst_conversionjob.moc"
