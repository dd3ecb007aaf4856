// Finding media among shelf items and describing each file, on files made here.
#include "ConversionTestSupport.h"
#include "FolderScanWatch.h"
#include "MediaFixtures.h"

#include "tools/convert/FFmpegSupport.h"
#include "tools/convert/MediaProbe.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ConversionExporter;

// Checks how a list of shelf items becomes a list of media files, and what is then said about a
// file. Discovery goes through resolveMediaFiles, on folders built in a temporary directory with
// hidden, broken, missing, renamed and special entries. Description goes through probe, whose
// texts are compared with fixed strings or, for plain PCM, with ffprobe's reading of the same
// file. Small helpers for names, paths and texts are tested on values alone. The directory is
// shared by the whole object, so tests that write files use names of their own.
class TestMediaDiscovery final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private Q_SLOTS:
    void mediaTypeByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type"); // -1: left out
        // Endings are matched without regard to case, as the HEIC row also shows.
        QTest::newRow("MP3 in capitals") << "A.MP3" << int(MediaType::audio);
        QTest::newRow("wave") << "a.wave" << int(MediaType::audio);
        QTest::newRow("aif") << "a.aif" << int(MediaType::audio);
        QTest::newRow("mkv") << "a.mkv" << int(MediaType::video);
        QTest::newRow("heic") << "a.HEIC" << int(MediaType::image);
        // This row and the next two name files that the converter does not take, although two of
        // them are media.
        QTest::newRow("m4b") << "a.m4b" << -1;
        QTest::newRow("gif") << "a.gif" << -1;
        QTest::newRow("txt") << "a.txt" << -1;
    }
    void mediaTypeByExtension() {
        QFETCH(QString, name);
        QFETCH(int, type);
        // Nothing exists under /x, so the answer has to come from the name alone. An empty result
        // is turned into -1 to compare it with the column.
        const std::optional<MediaType> found = mediaTypeForPath("/x/" + name);
        QCOMPARE(found ? int(*found) : -1, type);
    }

    void commonRootAndRelativePaths_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("root");
        // A folder that contains the others is itself the root, not its parent.
        QTest::newRow("nested") << QStringList{"/A", "/A/B"} << "/A";
        QTest::newRow("only the root") << QStringList{"/Users/a", "/Volumes/b"} << "/";
        // An empty list still gives a usable path.
        QTest::newRow("none") << QStringList{} << "/";
        // Names that differ in case are different folders, so the shared part ends one level
        // higher.
        QTest::newRow("case matters") << QStringList{"/m/Music", "/m/music"} << "/m";
    }
    void commonRootAndRelativePaths() {
        QFETCH(QStringList, folders);
        QFETCH(QString, root);
        QCOMPARE(commonRoot(folders), root);
    }

    void discoveryWalksFoldersAndKeepsTheirNames() {
        fixtures::AudioSpec wanted;
        wanted.seconds = 0.2;
        QDir().mkpath(path("Music/Album/sub"));
        QDir().mkpath(path("Music/Album/.hidden-folder"));
        QVERIFY(fixtures::writeAudio(path("Music/Album/01.wav"), wanted));
        QVERIFY(fixtures::writeAudio(path("Music/Album/sub/02.wav"), wanted));
        QVERIFY(fixtures::writeAudio(path("Music/Album/.hidden.wav"), wanted));
        QVERIFY(fixtures::writeAudio(path("Music/Album/.hidden-folder/03.wav"), wanted));
        QVERIFY(writeFile(path("Music/Album/notes.txt"), "x"));
        QVERIFY(fixtures::writeAudio(path("Music/.direct.wav"), wanted));
        QVERIFY(writeFile(path("Music/broken.wav"), "not audio"));

        // Five items go in, one folder and four single paths. The folder gives two files, as its
        // hidden file, hidden folder and text file are passed over. The hidden file given by
        // itself is taken, the broken one too, the missing one is dropped, and the repeated path
        // counts again: 2 + 3 = 5.
        const QList<ResolvedMediaFile> found = resolveMediaFiles(
            shelfFiles({path("Music/Album"), path("Music/.direct.wav"), path("Music/broken.wav"),
                        path("Music/missing.wav"), path("Music/.direct.wav")}));
        QStringList relative;
        for (const ResolvedMediaFile& f : found)
            relative.append(f.relativePath);
        QCOMPARE(relative.size(), 5);
        // The first two come from the folder and are compared as a set, so the order in which the
        // folder is walked does not matter. Their paths keep the name of the dropped folder,
        // Album, in front.
        QCOMPARE(QSet<QString>(relative.begin(), relative.begin() + 2),
                 (QSet<QString>{"Album/01.wav", "Album/sub/02.wav"}));
        // Single files follow in the order they were given, with just their names as relative
        // paths.
        QCOMPARE(relative.mid(2), (QStringList{".direct.wav", "broken.wav", ".direct.wav"}));
        // The same file listed twice gives two entries, which need separate identities.
        QVERIFY(found.at(2).id != found.at(4).id);
        // Entry 3 is broken.wav. Its description is present but empty, which differs from having
        // no description at all.
        QVERIFY(found.at(3).info && found.at(3).info->isEmpty());
    }

    // Files renamed on disk after they were added are found under their new names, their folder read
    // once for all of them.
    void movedFilesReadTheirFolderOnce() {
        const QList<ShelfFile> moved = makeMovedFiles(path("moved"), 30, QStringLiteral("m"));
        // Renames the files numbered 00, 10 and 20 to .png and then saves a real picture under the
        // new name. The other 27 keep their .txt ending and must not show up in the result.
        for (int i = 0; i < 30; i += 10) {
            const QString name = path(QStringLiteral("moved/moved-m%1.txt").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::rename(name, name.chopped(4) + QStringLiteral(".png")));
            QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(name.chopped(4) + QStringLiteral(".png")));
        }
        // The watch starts after the files are set up, so that it counts the scans made by
        // resolveMediaFiles. One scan per moved file would give a much higher number.
        FolderScanWatch watch;
        const QList<ResolvedMediaFile> found = resolveMediaFiles(moved);
        QCOMPARE(watch.scans(), 1);
        QStringList relative;
        for (const ResolvedMediaFile& f : found)
            relative.append(f.relativePath);
        QCOMPARE(relative, (QStringList{"moved-m00.png", "moved-m10.png", "moved-m20.png"}));
    }

    // Only regular files are opened: a FIFO, given alone or inside a folder, under a media name never
    // holds the scan, which ends with the real files.
    void specialFilesAreLeftOut_data() {
        QTest::addColumn<bool>("insideFolder");
        QTest::newRow("inside a folder") << true;
        QTest::newRow("given alone") << false;
    }
    // Opening a FIFO for reading blocks until somebody opens it for writing. The scan therefore
    // runs in a thread of its own, so that a blocked one shows up as a failed check and does not
    // hang the program.
    void specialFilesAreLeftOut() {
        QFETCH(bool, insideFolder);
        // The flag becomes 0 or 1 in the name. Both rows need a folder of their own, because
        // mkfifo fails when the path already exists.
        const QString folder = path(QStringLiteral("special%1").arg(insideFolder));
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = folder + QStringLiteral("/pipe.wav");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(fixtures::writeAudio(folder + QStringLiteral("/real.wav"), {}));
        // Given alone, the FIFO comes first, so the scan meets it before the real file.
        const QStringList items =
            insideFolder ? QStringList{folder} : QStringList{fifo, folder + QStringLiteral("/real.wav")};
        QList<ResolvedMediaFile> found;
        // The flag is atomic because one thread sets it while the other polls it. The list has no
        // such protection and may be read only after wait() below.
        std::atomic<bool> done = false;
        QThread* scan = QThread::create([&] {
            found = resolveMediaFiles(shelfFiles(items));
            done = true;
        });
        scan->start();
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 10000);
        if (!ended) {
            // A writer that comes and goes frees the blocked reader, so the test itself can end.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // The thread has to end before it is deleted and before any check can leave the function,
        // because it works on local variables by reference. That is why the verdict on the timeout
        // comes last.
        scan->wait();
        delete scan;
        QVERIFY2(ended, "the scan waited on a FIFO");
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().url, QUrl::fromLocalFile(folder + QStringLiteral("/real.wav")));
    }

    void audioDescription() {
        // 3 minutes 5.4 seconds of 44.1 kHz 16-bit stereo.
        QVERIFY(fixtures::writeAudio(path("long.wav"), {44100, 2, AV_CODEC_ID_PCM_S16LE, 185.4}));
        const MediaInfo info = probe(path("long.wav"), MediaType::audio);
        // 185.4 seconds are 3 minutes and 5.4 seconds. The text drops the fraction, while the
        // number beside it keeps it.
        QCOMPARE(info.duration, QString("3:05"));
        QVERIFY(info.totalDurationSeconds && std::abs(*info.totalDurationSeconds - 185.4) < 0.01);
        QCOMPARE(info.sampleRate, QString("44.1 kHz"));
        QCOMPARE(info.bitDepth, QString("16-bit"));
        QCOMPARE(info.channels, QString("Stereo"));
        QCOMPARE(info.audioCodec, QString("PCM"));

        QVERIFY(fixtures::writeAudio(path("surround.m4a"), {48000, 6, AV_CODEC_ID_AAC, 0.3}));
        const MediaInfo aac = probe(path("surround.m4a"), MediaType::audio);
        // AAC has no fixed sample size to report, so the bit depth stays unset. Six channels are
        // shown by their layout name, and a whole number of kilohertz has no decimals.
        QCOMPARE(aac.bitDepth, std::nullopt);
        QCOMPARE(aac.channels, QString("5.1"));
        QCOMPARE(aac.audioCodec, QString("AAC"));
        QCOMPARE(aac.sampleRate, QString("48 kHz"));
    }

    // Plain PCM is described from its header alone: what the probe finds must be what ffprobe finds
    // after reading the file, also for a header that claims more audio than the file holds.
    void pcmFilesAgreeWithFFprobe_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("codec");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("16-bit stereo WAV")
            << "a.wav" << 44100 << 2 << int(AV_CODEC_ID_PCM_S16LE) << 7.25 << false;
        QTest::newRow("24-bit mono WAV")
            << "b.wav" << 96000 << 1 << int(AV_CODEC_ID_PCM_S24LE) << 3.5 << false;
        QTest::newRow("float 5.1 WAV") << "c.wav" << 48000 << 6 << int(AV_CODEC_ID_PCM_F32LE) << 2.0 << false;
        QTest::newRow("8-bit WAV") << "d.wav" << 22050 << 1 << int(AV_CODEC_ID_PCM_U8) << 1.1 << false;
        QTest::newRow("16-bit AIFF") << "e.aiff" << 44100 << 2 << int(AV_CODEC_ID_PCM_S16BE) << 5.0 << false;
        QTest::newRow("24-bit AIFF") << "f.aiff" << 48000 << 2 << int(AV_CODEC_ID_PCM_S24BE) << 4.0 << false;
        // The file is written with 6 seconds and then cut to half its bytes, so the header claims
        // more than is there.
        QTest::newRow("cut-off WAV") << "g.wav" << 44100 << 2 << int(AV_CODEC_ID_PCM_S16LE) << 6.0 << true;
    }

    // Compares ffprobe's answer with two layers: first the opened input and its stream parameters,
    // then the finished description. The expected duration is taken from ffprobe and not from the
    // row, which matters for the cut-off file.
    void pcmFilesAgreeWithFFprobe() {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, codec);
        QFETCH(double, seconds);
        QFETCH(bool, truncated);
        const QString file = path(name);
        QVERIFY(fixtures::writeAudio(file, {rate, channels, AVCodecID(codec), seconds}));
        if (truncated) {
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        }
        const QJsonObject reference = fixtures::probe(file);
        const QJsonObject audio = fixtures::stream(reference, "audio");
        QVERIFY(!audio.isEmpty());
        // ffprobe gives the duration as text. A missing value would turn into 0, which the next
        // check rejects.
        const double expected = reference.value("format").toObject().value("duration").toString().toDouble();
        QVERIFY(expected > 0);

        ffmpeg::Input input;
        QVERIFY(input.open(file));
        QVERIFY2(std::abs(input.durationSeconds() - expected) < 0.001,
                 qPrintable(QString::number(input.durationSeconds()) + " vs " + QString::number(expected)));
        const int index = input.firstStream(AVMEDIA_TYPE_AUDIO);
        QVERIFY(index >= 0);
        // The parameters belong to the opened input, so the pointer is valid only as long as that
        // stays open.
        const AVCodecParameters* p = input->streams[index]->codecpar;
        // In ffprobe's JSON the sample rate is a string but the channel count is a number, hence
        // the two ways of reading them.
        QCOMPARE(p->sample_rate, audio.value("sample_rate").toString().toInt());
        QCOMPARE(p->ch_layout.nb_channels, audio.value("channels").toInt());
        QCOMPARE(QString::fromUtf8(ffmpeg::lib().avcodec_get_name(p->codec_id)),
                 audio.value("codec_name").toString());

        const MediaInfo info = probe(file, MediaType::audio);
        QVERIFY(info.totalDurationSeconds && std::abs(*info.totalDurationSeconds - expected) < 0.001);
        QCOMPARE(info.sampleRate.has_value(), true);
        // The rows use 1, 2 or 6 channels, so what is neither mono nor stereo here is 5.1.
        QCOMPARE(info.channels, channels == 1   ? QString("Mono")
                                : channels == 2 ? QString("Stereo")
                                                : QString("5.1"));
    }

    // The frames are stored as 320 by 180 with a rotation of 90, so the description swaps the
    // sides. The rate 24000/1001 is shown with three decimals as 23.976.
    void portraitVideoShowsItsUprightSize() {
        fixtures::VideoSpec wanted;
        wanted.width = 320;
        wanted.height = 180;
        wanted.rotation = 90;
        wanted.fps = {24000, 1001};
        wanted.frames = 6;
        QVERIFY(fixtures::writeVideo(path("portrait.mov"), wanted));
        const MediaInfo info = probe(path("portrait.mov"), MediaType::video);
        QCOMPARE(info.resolution, QString("180\u00D7320"));
        QCOMPARE(info.fps, QString("23.976 fps"));
        QCOMPARE(info.videoCodec, QString("MPEG-4"));
        QVERIFY(!info.sampleRate);
    }

    void textsOfTheDescription_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // 3725.9 seconds are 62 * 60 + 5.9. Minutes run past 59 without an hours field, and the
        // fraction is cut off, not rounded.
        QTest::newRow("62:05") << durationText(3725.9) << "62:05";
        QTest::newRow("59.94") << *frameRateText(59.94f) << "59.94 fps";
        QTest::newRow("30") << *frameRateText(30.0f) << "30 fps";
        QTest::newRow("29.97") << *frameRateText(29.97f) << "29.97 fps";
        // One decimal is kept, so 22.05 is rounded up, while 96 kHz has none to show.
        QTest::newRow("22.05 kHz") << sampleRateText(22050) << "22.1 kHz";
        QTest::newRow("96 kHz") << sampleRateText(96000) << "96 kHz";
        QTest::newRow("3ch") << channelsText(3) << "3ch";
        // A code without a known name is shown as its own four characters, as here; the next row
        // has one with a name.
        QTest::newRow("hev1") << videoCodecName(ffmpeg::fourCC("hev1")) << "hev1";
        QTest::newRow("hvc1") << videoCodecName(ffmpeg::fourCC("hvc1")) << "H.265";
        QTest::newRow("apco") << videoCodecName(ffmpeg::fourCC("apco")) << "ProRes Proxy";
        // These bytes cannot be shown as text, so a question mark takes their place.
        QTest::newRow("not ASCII") << audioCodecName(0xC0FFEE00u) << "?";
        QTest::newRow("grey") << *colorModelName(QString("Grey")) << "Gray";
        QTest::newRow("lab") << *colorModelName(QString("Lab")) << "LAB";
    }
    void textsOfTheDescription() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void imageDescription() {
        QImage photo(403, 302, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(writeFile(path("rotated.jpg"), fixtures::jpegWithOrientation(photo, 6)));
        MediaInfo info = probe(path("rotated.jpg"), MediaType::image);
        // The stored 403 by 302 is described as it appears after the quarter turn. Two different
        // sides make a missed swap visible.
        QCOMPARE(info.resolution, QString("302\u00D7403"));
        QCOMPARE(info.imageFormat, QString("JPEG"));
        QCOMPARE(info.metadata, QString("Metadata"));
        // JPEG has no alpha channel, so the field stays unset instead of saying so in words.
        QCOMPARE(info.alpha, std::nullopt);

        QImage clear(10, 10, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QVERIFY(clear.save(path("clear.png")));
        info = probe(path("clear.png"), MediaType::image);
        QCOMPARE(info.alpha, QString("Alpha"));
        QCOMPARE(info.imageFormat, QString("PNG"));
        QCOMPARE(info.bitDepth, QString("8-bit"));

        QVERIFY(writeFile(path("pages.tiff"), fixtures::multiPageTiff(2)));
        // A second page counts as animation in this text, also for a TIFF.
        QCOMPARE(probe(path("pages.tiff"), MediaType::image).imageFormat, QString("TIFF \u00B7 Animated"));
        QVERIFY(writeFile(path("junk.png"), "nothing"));
        QVERIFY(probe(path("junk.png"), MediaType::image).isEmpty());
    }

    // A JPEG whose header cannot be read: the reader's pixel format is then never set, and must not be
    // used.
    void corruptJpegHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        // The broken samples start from a valid JPEG, so that what is wrong is the cut or the junk
        // and not the kind of file.
        const QByteArray good = fixtures::jpegWithOrientation(photo, 1);
        QTest::newRow("cut short") << good.left(40);
        // The bytes open like a real JPEG with an application segment. The two that follow are
        // read as its length, 0x7F7F = 32639, far more than the 200 that are there.
        QTest::newRow("junk after the start marker")
            << QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(200, '\x7F');
    }
    void corruptJpegHeaders() {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(path("corrupt.jpg"), bytes));
        // Both fields depend on a header that was read in full, so both must stay unset instead of
        // showing leftover values.
        const MediaInfo info = probe(path("corrupt.jpg"), MediaType::image);
        QCOMPARE(info.colorModel, std::nullopt);
        QCOMPARE(info.resolution, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMediaDiscovery)
#include "tst_mediadiscovery.moc"
