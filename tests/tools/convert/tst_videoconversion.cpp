// Video conversion: geometry, frame timing, bit-rate classes, codecs and container tags; outputs read
// back with ffprobe.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"

#include "tools/convert/VideoConverter.h"
#include "tools/convert/VideoOutputSettings.h"

#include <QTemporaryDir>

using namespace ConversionExporter;

// The tests fall into two groups. The checks of evenDimension, renderGeometry, averageBitRate,
// expectedSourceFrameRate and findSidecarSubtitle need no encoding and run at once. The others
// write a small clip with the fixtures, convert it and compare what ffprobe or ffmpeg reads from
// the output.
class TestVideoConversion final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The folder lives as long as the test object, so files made by one test are still there for
    // the next. Names must therefore differ between tests, unless sharing is wanted as with
    // talking.mov.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // The defaults describe an H.264 conversion that keeps the size, frame rate and channel count
    // of the source, so a test sets just the fields it is about.
    struct Options {
        VideoOutputFormat format = VideoOutputFormat::h264;
        ProResProfile profile = ProResProfile::p422;
        VideoFrameRate frameRate = VideoFrameRate::original;
        VideoResolution resolution = VideoResolution::original;
        AudioOutputFormat audioFormat = AudioOutputFormat::m4a;
        AudioBitDepth bitDepth = AudioBitDepth::original;
        AudioChannels channels = AudioChannels::original;
    };
    // Input is a full path, while output is a name inside the test folder. The switch for burning
    // in subtitles, the second false, is fixed off here, which is why the subtitle test calls
    // convertVideoFile itself.
    std::optional<QString> convert(const QString& input, const Options& o, const QString& output,
                                   QList<double>* reports = nullptr) {
        return convertVideoFile(input, o.format, o.profile, VideoQualityCRF::medium, o.frameRate,
                                o.resolution, false, false, o.audioFormat, AudioSampleRate::original,
                                o.bitDepth, o.channels, 128, path(output),
                                [reports](double current, double speed) {
                                    // The list is optional, but the speed is compared on every
                                    // report, with or without a list.
                                    if (reports)
                                        reports->append(current);
                                    QCOMPARE(speed, 1.0);
                                });
    }

private Q_SLOTS:
    // The rows fit rounding to a whole number first and then going down to an even one: 1081.2
    // becomes 1081 and then 1080, where rounding straight to the nearest even number would give
    // 1082. The last row shows the lower limit, as 1.4 would otherwise end at 0.
    void evenDimensions_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("even");
        QTest::newRow("1079.5") << 1079.5 << 1080;
        QTest::newRow("1081.2") << 1081.2 << 1080;
        QTest::newRow("405") << 405.0 << 404;
        QTest::newRow("3") << 3.0 << 2;
        QTest::newRow("1.4") << 1.4 << 2;
    }
    void evenDimensions() {
        QFETCH(double, length);
        QFETCH(int, even);
        QCOMPARE(evenDimension(length), even);
    }

    // The enum travels as an int, which QTest can store in a column without a metatype
    // declaration; geometry() casts it back.
    void geometry_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("render");
        QTest::newRow("portrait original")
            << QSize(1920, 1080) << 90 << int(VideoResolution::original) << QSize(1080, 1920);
        // The quarter turn comes before the scaling: 1920x1080 stands as 1080x1920, and a height
        // of 720 gives a width of 1080 * 720 / 1920 = 405, which evenDimension lowers to 404.
        QTest::newRow("portrait 720p")
            << QSize(1920, 1080) << 270 << int(VideoResolution::hd720) << QSize(404, 720);
        // A small source is enlarged to the chosen size, here by a factor of 3, and not left at
        // 1280x720.
        QTest::newRow("720p up to 4K")
            << QSize(1280, 720) << 0 << int(VideoResolution::uhd4k) << QSize(3840, 2160);
        // A half turn keeps width and height in place, so the result is the same as without
        // rotation: 1280x720 times 1.5.
        QTest::newRow("720p up to 1080p")
            << QSize(1280, 720) << 180 << int(VideoResolution::fhd1080) << QSize(1920, 1080);
        // A source without a size must give an empty size back, not the lower limit of 2 and not a
        // division by zero.
        QTest::newRow("empty") << QSize(0, 0) << 0 << int(VideoResolution::original) << QSize(0, 0);
    }
    void geometry() {
        QFETCH(QSize, natural);
        QFETCH(int, rotation);
        QFETCH(int, resolution);
        QFETCH(QSize, render);
        const RenderGeometry g =
            renderGeometry(natural.width(), natural.height(), rotation, VideoResolution(resolution));
        QCOMPARE(QSize(g.width, g.height), render);
    }

    // The rate grows in proportion to the pixel count and the frame rate, measured against
    // 1920x1080 at 30 fps, and the result is cut, not rounded, to a whole number.
    void bitRates_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("bitRate");
        QTest::addColumn<int>("expectedFps");
        using F = VideoOutputFormat;
        using Q = VideoQualityCRF;
        QTest::newRow("1080p30 high")
            << int(F::h264) << int(Q::high) << QSize(1920, 1080) << 30.0 << qint64(8'000'000) << 30;
        // 1280x720 has 4/9 of the pixels of 1080p and 24 fps is 0.8 of 30, so 8,000,000 * 4/9 *
        // 0.8 = 2,844,444.4.
        QTest::newRow("720p24 high") << int(F::h264) << int(Q::high) << QSize(1280, 720) << 24.0
                                     << qint64(2'844'444) << 24;
        // HEVC gets 0.65 of the H.264 rate: 2,844,444.4 * 0.65 = 1,848,888.9, cut to 1,848,888.
        QTest::newRow("720p24 high HEVC")
            << int(F::h265) << int(Q::high) << QSize(1280, 720) << 24.0 << qint64(1'848'888) << 24;
        // Four times the pixels and twice the frames of 1080p30 multiply the 12,000,000 of
        // veryHigh by 8, and the HEVC factor of 0.65 brings that to 62,400,000.
        QTest::newRow("4K60 HEVC very high")
            << int(F::h265) << int(Q::veryHigh) << QSize(3840, 2160) << 60.0 << qint64(62'400'000) << 60;
        // Plain scaling would give far less: even the high rate of 8,000,000 shrinks to about
        // 148,148 at 320x240 and 15 fps. The expected value is reached because small inputs meet a
        // lower limit.
        QTest::newRow("floors") << int(F::h264) << int(Q::low) << QSize(320, 240) << 15.0 << qint64(656'250)
                                << 15;
        // The bit rate uses the exact fraction, 12,000,000 * 29.97003 / 30 = 11,988,011.99, and
        // drops the rest. The expected source rate in the last column is the nearest whole number
        // instead, 30.
        QTest::newRow("29.97") << int(F::h264) << int(Q::veryHigh) << QSize(1920, 1080) << 30000.0 / 1001
                               << qint64(11'988'011) << 30;
        QTest::newRow("23.976") << int(F::h264) << int(Q::veryHigh) << QSize(1920, 1080) << 24000.0 / 1001
                                << qint64(9'590'409) << 24;
        // For ProRes the answer is 0 whatever the quality, size and rate, as the profile sets the
        // amount of data.
        QTest::newRow("ProRes") << int(F::prores) << int(Q::low) << QSize(1920, 1080) << 30.0 << qint64(0)
                                << 30;
    }
    void bitRates() {
        QFETCH(int, format);
        QFETCH(int, quality);
        QFETCH(QSize, size);
        QFETCH(double, fps);
        QFETCH(qint64, bitRate);
        QFETCH(int, expectedFps);
        QCOMPARE(averageBitRate(VideoOutputFormat(format), VideoQualityCRF(quality), size.width(),
                                size.height(), fps),
                 bitRate);
        QCOMPARE(expectedSourceFrameRate(fps), expectedFps);
    }

    // Changing the rate must keep the duration: 60 frames at 30 fps last 2 s, and 2 s at 25 fps
    // make 50 frames. Frames are dropped and the clip is not slowed down.
    void framesAreTakenAtTheChosenRate() {
        fixtures::VideoSpec wanted;
        wanted.width = 160;
        wanted.height = 96;
        wanted.frames = 60; // 2 s at 30 fps
        QVERIFY(fixtures::writeVideo(path("thirty.mp4"), wanted));
        Options o;
        o.frameRate = VideoFrameRate::f25;
        QList<double> reports;
        QVERIFY(convert(path("thirty.mp4"), o, "twentyfive.mp4", &reports));
        // The extra true goes with nb_read_frames, a value ffprobe gives only when it has read
        // through the stream and counted its frames.
        const QJsonObject video = fixtures::stream(fixtures::probe(path("twentyfive.mp4"), true), "video");
        QCOMPARE(video.value("nb_read_frames").toString().toInt(), 50);
        QCOMPARE(video.value("avg_frame_rate").toString(), "25/1");
        QVERIFY(!reports.isEmpty());
        // Progress is reported in seconds of video, and the last report has to reach the full 2 s,
        // or a progress display would stop short of the end.
        QCOMPARE(reports.last(), 2.0);

        // Keeping the original rate has to pass all 60 frames through, with none dropped or
        // doubled.
        o.frameRate = VideoFrameRate::original;
        QVERIFY(convert(path("thirty.mp4"), o, "kept.mp4"));
        QCOMPARE(fixtures::stream(fixtures::probe(path("kept.mp4"), true), "video")
                     .value("nb_read_frames")
                     .toString()
                     .toInt(),
                 60);
    }

    // The source stores landscape pixels and a rotation of 90 degrees. The converter has to turn
    // the pixels themselves and leave the rotation out of the output; if it did both, a player
    // would turn the picture twice.
    void theDisplayMatrixTurnsThePictureUpright() {
        fixtures::VideoSpec wanted;
        wanted.width = 1920;
        wanted.height = 1080;
        wanted.frames = 3;
        wanted.rotation = 90;
        QVERIFY(fixtures::writeVideo(path("portrait.mov"), wanted));
        Options o;
        QVERIFY(convert(path("portrait.mov"), o, "upright.mp4"));
        QJsonObject video = fixtures::stream(fixtures::probe(path("upright.mp4")), "video");
        QCOMPARE(QSize(video.value("width").toInt(), video.value("height").toInt()), QSize(1080, 1920));
        QVERIFY(!video.contains("side_data_list")); // the picture is upright: no rotation is left to do
        // The second pass scales as well as turns, and does so through the ProRes path: 1080x1920
        // at a height of 720 gives 404x720, the same figures as in geometry_data.
        o.resolution = VideoResolution::hd720;
        o.format = VideoOutputFormat::prores;
        o.profile = ProResProfile::proxy;
        QVERIFY(convert(path("portrait.mov"), o, "small.mov"));
        video = fixtures::stream(fixtures::probe(path("small.mov")), "video");
        QCOMPARE(QSize(video.value("width").toInt(), video.value("height").toInt()), QSize(404, 720));
    }

    // Each row pairs what is asked for with what must be found in the output. The audio format and
    // depth have a say for ProRes in a .mov; with H.264 and HEVC the sound becomes AAC whatever
    // was asked, so those rows ask for WAV or AIFF at 24 bits to prove it.
    void codecsAndContainerTags_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("audioFormat");
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<QString>("videoTag");
        QTest::addColumn<QString>("pixelFormat"); // as FFmpeg's decoder gives it: 4444 decodes to 12 bits
        QTest::addColumn<QString>("audioTag");
        QTest::addColumn<QString>("audioCodec");
        using F = VideoOutputFormat;
        using P = ProResProfile;
        using A = AudioOutputFormat;
        using D = AudioBitDepth;
        // WAV stands for little-endian samples, which QuickTime tags as sowt. The AIFF row below
        // is the big-endian counterpart, twos.
        QTest::newRow("ProRes Proxy, 16-bit WAV audio")
            << int(F::prores) << int(P::proxy) << int(A::wav) << int(D::b16) << "apco"
            << "yuv422p10le"
            << "sowt"
            << "pcm_s16le";
        QTest::newRow("ProRes HQ, AIFF audio")
            << int(F::prores) << int(P::p422hq) << int(A::aiff) << int(D::original) << "apch"
            << "yuv422p10le"
            << "twos"
            << "pcm_s16be";
        // MP3 is not written into the ProRes movie: the request falls back to AAC.
        QTest::newRow("ProRes 4444, MP3 asked")
            << int(F::prores) << int(P::p4444) << int(A::mp3) << int(D::original) << "ap4h"
            << "yuv444p12le" // FFmpeg decodes 4444 to 12 bits
            << "mp4a"
            << "aac";
        QTest::newRow("H.264 with AAC")
            << int(F::h264) << int(P::proxy) << int(A::wav) << int(D::b24) << "avc1"
            << "yuv420p"
            << "mp4a"
            << "aac";
        // The tag has to be hvc1, which keeps the parameter sets in the sample description;
        // Apple's players do not accept the alternative tag hev1.
        QTest::newRow("HEVC with AAC")
            << int(F::h265) << int(P::proxy) << int(A::aiff) << int(D::b24) << "hvc1"
            << "yuv420p"
            << "mp4a"
            << "aac";
    }
    void codecsAndContainerTags() {
        QFETCH(int, format);
        QFETCH(int, profile);
        QFETCH(int, audioFormat);
        QFETCH(int, bitDepth);
        QFETCH(QString, videoTag);
        QFETCH(QString, pixelFormat);
        QFETCH(QString, audioTag);
        QFETCH(QString, audioCodec);
        // The function runs once per row, and the clip is made by whichever row comes first, so a
        // single row can also be run alone.
        if (!QFile::exists(path("talking.mov"))) {
            fixtures::VideoSpec wanted;
            wanted.width = 128;
            wanted.height = 72;
            wanted.frames = 10;
            wanted.audio = true;
            QVERIFY(fixtures::writeVideo(path("talking.mov"), wanted));
        }
        Options o;
        o.format = VideoOutputFormat(format);
        o.profile = ProResProfile(profile);
        o.audioFormat = AudioOutputFormat(audioFormat);
        o.bitDepth = AudioBitDepth(bitDepth);
        o.channels = AudioChannels::mono;
        // The name is built from format, profile and audio format, which keeps the rows apart. Bit
        // depth is not part of it, so a new row that differs in depth alone needs another part in
        // the name.
        const QString output = QStringLiteral("tags-%1-%2-%3.%4")
                                   .arg(format)
                                   .arg(profile)
                                   .arg(audioFormat)
                                   .arg(format == int(VideoOutputFormat::prores) ? "mov" : "mp4");
        QVERIFY(convert(path("talking.mov"), o, output));
        const QJsonObject probed = fixtures::probe(path(output));
        const QJsonObject video = fixtures::stream(probed, "video");
        QCOMPARE(video.value("codec_tag_string").toString(), videoTag);
        QCOMPARE(video.value("pix_fmt").toString(), pixelFormat);
        // The BT.709 tags are compared for H.264 and HEVC and not for ProRes.
        if (format != int(VideoOutputFormat::prores)) {
            QCOMPARE(video.value("color_primaries").toString(), "bt709");
            QCOMPARE(video.value("color_transfer").toString(), "bt709");
        }
        if (format == int(VideoOutputFormat::h264))
            QCOMPARE(video.value("profile").toString(), "High");
        const QJsonObject audio = fixtures::stream(probed, "audio");
        QCOMPARE(audio.value("codec_tag_string").toString(), audioTag);
        QCOMPARE(audio.value("codec_name").toString(), audioCodec);
        QCOMPARE(audio.value("channels").toInt(), 1);
    }

    // Two different failures must both end in nullopt: a valid container that holds sound but no
    // picture, and bytes that are no media file at all.
    void withoutVideoNothing() {
        QVERIFY(fixtures::writeAudio(path("only-audio.mov"), {48000, 2, AV_CODEC_ID_PCM_S16LE, 0.3}));
        QCOMPARE(convert(path("only-audio.mov"), Options{}, "nothing.mp4"), std::nullopt);
        QVERIFY(writeFile(path("junk.mp4"), "junk"));
        QCOMPARE(convert(path("junk.mp4"), Options{}, "nothing2.mp4"), std::nullopt);
    }

    // A source without sound is no error, and the output must not gain an empty audio track.
    // Options ask for m4a here, so the audio setting alone must not create a stream.
    void aSilentVideoStaysSilent() {
        fixtures::VideoSpec wanted;
        wanted.width = 64;
        wanted.height = 64;
        wanted.frames = 5;
        QVERIFY(fixtures::writeVideo(path("silent.mp4"), wanted));
        QVERIFY(convert(path("silent.mp4"), Options{}, "silent-out.mp4"));
        const QJsonObject probed = fixtures::probe(path("silent-out.mp4"));
        QVERIFY(fixtures::stream(probed, "audio").isEmpty());
        QCOMPARE(fixtures::stream(probed, "video").value("codec_name").toString(), "h264");
    }

    void subtitlesBesideTheSourceAreBurnedIn() {
        // A name full of the graph syntax's special characters.
        const QString source = path("it's [a]: b,c;d.mp4");
        // 15 frames at 30 fps last half a second, and the cue below runs from 0 to 5 s, so the
        // text is on screen in every frame.
        fixtures::VideoSpec wanted;
        wanted.width = 320;
        wanted.height = 180;
        wanted.frames = 15;
        QVERIFY(fixtures::writeVideo(source, wanted));
        QVERIFY(writeFile(path("it's [a]: b,c;d.srt"), "1\n00:00:00,000 --> 00:00:05,000\nHELLO WORLD\n\n"));
        // The digest is taken over the decoded picture, so differences in container data such as
        // tags cannot change it. It is empty when the conversion fails or ffmpeg prints nothing.
        const auto pictureDigest = [&](bool burn, const QString& output) {
            const std::optional<QString> result =
                convertVideoFile(source, VideoOutputFormat::prores, ProResProfile::proxy,
                                 VideoQualityCRF::medium, VideoFrameRate::original, VideoResolution::original,
                                 false, burn, AudioOutputFormat::wav, AudioSampleRate::original,
                                 AudioBitDepth::original, AudioChannels::original, 128, path(output), {});
            if (!result)
                return QByteArray();
            QProcess p;
            p.start("/usr/bin/ffmpeg", {"-v", "error", "-i", *result, "-map", "0:v", "-f", "md5", "-"});
            p.waitForFinished(60000);
            return p.readAllStandardOutput();
        };
        const QByteArray plain = pictureDigest(false, "plain.mov");
        const QByteArray burned = pictureDigest(true, "burned.mov");
        // Both digests are checked for content first: if one conversion failed, its empty digest
        // would differ from the other and the comparison below would pass for the wrong reason.
        QVERIFY(!plain.isEmpty());
        QVERIFY(!burned.isEmpty());
        QVERIFY(plain != burned);
    }

    // With both files present .srt wins over .ass, although .ass was written first and sorts
    // first. The film itself does not exist here, so the lookup must work from the name alone.
    void sidecarSubtitles() {
        QVERIFY(writeFile(path("film.ass"), "x"));
        QVERIFY(writeFile(path("film.srt"), "x"));
        QCOMPARE(findSidecarSubtitle(path("film.mov")), std::optional(path("film.srt")));
        QCOMPARE(findSidecarSubtitle(path("other.mov")), std::nullopt);
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestVideoConversion)
#include "tst_videoconversion.moc"
