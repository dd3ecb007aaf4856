// Video conversion compared with the ffmpeg program at matching settings: sources made by ffmpeg with
// offset streams, pixels that are not square, a variable frame rate and 5.1 audio (and a rotation); both
// outputs read with ffprobe and compared.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"

#include "tools/convert/VideoConverter.h"

#include <QTemporaryDir>

using namespace ConversionExporter;

namespace {

// False covers every way to fail: a program that does not start, a run past 120 seconds, a crash
// and an exit code other than 0. -y lets it replace a file that is already there, and -nostdin
// keeps it from reading the terminal.
bool runFfmpeg(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Going through QVariant takes both kinds: 160 gives 160.0 and "0.960000" gives 0.96. A missing
// key gives 0, so a stream that is not there reads as zeros.
double number(const QJsonObject& object, const char* key) {
    // ffprobe writes sizes as numbers and times as strings.
    return object.value(QLatin1String(key)).toVariant().toDouble();
}

// "32:27" gives about 1.185. Text without exactly one colon, or with a zero divisor, gives 1,
// which leaves the aspect unchanged.
double fraction(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 2 || parts.at(1).toDouble() == 0)
        return 1;
    return parts.at(0).toDouble() / parts.at(1).toDouble();
}

// What a viewer sees of a file, as ffprobe reads it.
struct Seen {
    double videoStart = 0;
    double audioStart = 0;
    double duration = 0;
    double displayAspect = 0;
    int frames = 0;
    int sampleRate = 0;
    QString channelLayout;
    bool hasAudio = false;
};

Seen seen(const QString& path) {
    const QJsonObject probed = fixtures::probe(path, true);
    const QJsonObject video = fixtures::stream(probed, "video");
    const QJsonObject audio = fixtures::stream(probed, "audio");
    Seen s;
    s.videoStart = number(video, "start_time");
    s.duration = number(probed.value("format").toObject(), "duration");
    // nb_read_frames is in ffprobe's output only when it counts the frames by reading them
    // through.
    s.frames = int(number(video, "nb_read_frames"));
    const QString sar = video.value("sample_aspect_ratio").toString();
    // Width over height, times the shape of one pixel: 720×480 at 32:27 is 1.5 × 1.185 = 1.778.
    // "0:1" is ffprobe's way of saying the shape is unknown, taken here as square. The max keeps a
    // missing height from dividing by zero.
    double aspect = number(video, "width") / std::max(1.0, number(video, "height")) *
                    (sar.isEmpty() || sar == QLatin1String("0:1") ? 1.0 : fraction(sar));
    // A quarter turn swaps the sides as shown: -90 and 270 both leave 90 after % 180, so 4:3
    // becomes 3:4. A half turn leaves 0 and changes nothing.
    for (const QJsonValue& data : video.value("side_data_list").toArray())
        if (int(std::lround(std::abs(data.toObject().value("rotation").toDouble()))) % 180 == 90)
            aspect = 1 / aspect;
    s.displayAspect = aspect;
    s.hasAudio = !audio.isEmpty();
    s.audioStart = number(audio, "start_time");
    s.sampleRate = int(number(audio, "sample_rate"));
    s.channelLayout = audio.value("channel_layout").toString();
    return s;
}

} // namespace

class TestConversionComparison final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private Q_SLOTS:
    void matchesFfmpeg_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("make"); // ffmpeg arguments that make the source
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
        const QStringList codecs{"-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"};
        // -itsoffset acts on the input named after it, so only the tone moves: it sounds from 0.96
        // s to 1.96 s, inside the two seconds of picture.
        QTest::newRow("audio starts after the video")
            << "late-audio.mkv" << picture + QStringList{"-itsoffset", "0.96"} + tone + codecs;
        // Here the offset stands before the picture, which runs from 0.6 s to 2.6 s while the tone
        // starts at 0. The 44100 Hz rate differs from the other tones, so a fixed output rate
        // would show.
        QTest::newRow("video starts after the audio")
            << "late-video.mkv"
            << QStringList{"-itsoffset", "0.6"} + picture +
                   QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"} +
                   codecs;
        // Shown at 720/480 × 32/27 = 1.778, that is 16:9. This source has no audio.
        QTest::newRow("anamorphic 32:27")
            << "dvd-wide.mkv"
            << QStringList{"-f",  "lavfi",        "-i",   "testsrc=size=720x480:rate=25:duration=0.4",
                           "-vf", "setsar=32/27", "-c:v", "mpeg4"};
        // The same pixels shown narrower: 1.5 × 8/9 = 1.333, that is 4:3.
        QTest::newRow("anamorphic 8:9")
            << "dvd-narrow.mkv"
            << QStringList{"-f",  "lavfi",      "-i",   "testsrc=size=720x480:rate=25:duration=0.4",
                           "-vf", "setsar=8/9", "-c:v", "mpeg4"};
        // ffmpeg 5.1 cannot set a display matrix: made with FFmpeg's libraries.
        QTest::newRow("rotated") << "rotated.mp4" << QStringList();
        // Dropping frames 15 to 34 leaves 30 of the 50, with a hole from frame 14 at 0.56 s to
        // frame 35 at 1.40 s. Without -vsync vfr ffmpeg could fill the hole with repeated frames.
        QTest::newRow("variable frame rate")
            << "gap.mkv"
            << picture +
                   QStringList{"-vf", "select='not(between(n,15,34))'", "-vsync", "vfr", "-c:v", "mpeg4"};
        // pan copies the single channel of the tone into all six.
        QTest::newRow("5.1 audio") << "surround.mkv"
                                   << picture + tone +
                                          QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"} +
                                          codecs;
    }
    void matchesFfmpeg() {
        QFETCH(QString, name);
        QFETCH(QStringList, make);
        const QString source = path(name);
        // An empty argument list marks the rotated row, whose source comes from the fixtures
        // instead.
        if (make.isEmpty()) {
            fixtures::VideoSpec wanted;
            wanted.rotation = 90;
            wanted.audio = true;
            wanted.audioCodec = AV_CODEC_ID_AAC;
            QVERIFY(fixtures::writeVideo(source, wanted));
        } else {
            // The source path goes last because ffmpeg takes the final argument as its output
            // file.
            QVERIFY2(runFfmpeg(make << source), qPrintable(make.join(u' ')));
        }

        const QString ours = path(name + QStringLiteral(".brimvale.mp4"));
        // The settings mirror the ffmpeg command below: H.264, and 128 for its -b:a 128k.
        QVERIFY(convertVideoFile(source, VideoOutputFormat::h264, ProResProfile::p422,
                                 VideoQualityCRF::medium, VideoFrameRate::original, VideoResolution::original,
                                 false, false, AudioOutputFormat::m4a, AudioSampleRate::original,
                                 AudioBitDepth::original, AudioChannels::original, 128, ours, {}));
        // Brimvale's "Original" frame rate keeps every frame at its time: ffmpeg's passthrough timing.
        const QString theirs = path(name + QStringLiteral(".ffmpeg.mp4"));
        // The question mark in 0:a:0? makes the audio optional; without it ffmpeg would fail on
        // the sources that have only a picture.
        QVERIFY(runFfmpeg({"-i", source, "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", "-c:a", "aac", "-b:a", "128k", "-vsync", "vfr", theirs}));

        const Seen a = seen(ours);
        const Seen b = seen(theirs);
        // The figures of both, for the record.
        for (const auto& [who, s] : {std::pair{"brimvale", a}, std::pair{"ffmpeg  ", b}})
            qInfo("%s video %.3f s, audio %.3f s, %.3f s long, shown %.4f:1, %d frames, %d Hz, %s", who,
                  s.videoStart, s.audioStart, s.duration, s.displayAspect, s.frames, s.sampleRate,
                  qPrintable(s.channelLayout));
        // 0.04 s, the leeway for both start times. A lost 0.96 s or 0.6 s offset is far outside
        // it.
        const double frame = 1.0 / 25;
        QVERIFY2(std::abs(a.videoStart - b.videoStart) <= frame,
                 qPrintable(QStringLiteral("video starts at %1 s, ffmpeg's at %2 s")
                                .arg(a.videoStart)
                                .arg(b.videoStart)));
        // One percent of 1.778 is about 0.018, while an output that lost its 32:27 pixels would
        // show 1.5 and fail.
        QVERIFY2(std::abs(a.displayAspect - b.displayAspect) <= 0.01 * b.displayAspect,
                 qPrintable(
                     QStringLiteral("shown %1:1, ffmpeg's %2:1").arg(a.displayAspect).arg(b.displayAspect)));
        QVERIFY2(std::abs(a.duration - b.duration) <= 0.02 * b.duration,
                 qPrintable(QStringLiteral("lasts %1 s, ffmpeg's %2 s").arg(a.duration).arg(b.duration)));
        // Exact, with no leeway: filling the hole of the variable rate source would add 20 frames.
        QCOMPARE(a.frames, b.frames);
        QCOMPARE(a.hasAudio, b.hasAudio);
        // Both are known to have no audio at this point, so the remaining figures would only
        // compare zeros and empty text.
        if (!b.hasAudio)
            return;
        QVERIFY2(std::abs(a.audioStart - b.audioStart) <= frame,
                 qPrintable(QStringLiteral("audio starts at %1 s, ffmpeg's at %2 s")
                                .arg(a.audioStart)
                                .arg(b.audioStart)));
        QCOMPARE(a.sampleRate, b.sampleRate);
        // Surround sound folded down to stereo would fail here.
        QCOMPARE(a.channelLayout, b.channelLayout);
    }
};

QTEST_GUILESS_MAIN(TestConversionComparison)
#include "tst_conversioncomparison.moc"
