// Audio conversion: the depth, rate and channel rules of WAV, AIFF and M4A, and MP3 through lame;
// outputs read back with ffprobe.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"

#include "platform/AppPaths.h"
#include "platform/WorkFolder.h"
#include "tools/convert/AudioConverter.h"
#include "tools/convert/LameEncoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace ConversionExporter;

// Converts short generated sounds with convertAudioFile and judges the results by what ffprobe
// reads back, by the reported progress and by what stays on disk. WAV, AIFF and M4A run without an
// encoder path, while the MP3 tests need lame or a shell script standing in for it. Every test
// writes into the one temporary folder, so file names differ per test and, where rows write their
// own files, carry the row's tag. Only the 60-second source of the last test is shared on purpose
// between rows.
class TestAudioConversion final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private Q_SLOTS:
    // The first three columns describe the source, the next four the request and the last three
    // what ffprobe must report. Enum values travel as int and are cast back in formats().
    void formats_data() {
        QTest::addColumn<int>("sourceCodec");
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<int>("sourceChannels");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("outChannels");
        using F = AudioOutputFormat;
        using R = AudioSampleRate;
        using D = AudioBitDepth;
        using C = AudioChannels;
        // With every choice left at original, codec, rate and channels follow the source. WAV
        // stores samples little-endian and AIFF big-endian, hence the le and be endings of the
        // expected codecs.
        QTest::newRow("16-bit stays 16")
            << int(AV_CODEC_ID_PCM_S16LE) << 44100 << 2 << int(F::wav) << int(R::original) << int(D::original)
            << int(C::original) << "pcm_s16le" << 44100 << 2;
        QTest::newRow("24-bit stays 24")
            << int(AV_CODEC_ID_PCM_S24LE) << 48000 << 2 << int(F::wav) << int(R::original) << int(D::original)
            << int(C::original) << "pcm_s24le" << 48000 << 2;
        // Integer samples are cut to 24 bits when the depth is left at original, while the float
        // row below keeps its 32 bits.
        QTest::newRow("32-bit integer becomes 24")
            << int(AV_CODEC_ID_PCM_S32LE) << 48000 << 1 << int(F::aiff) << int(R::original)
            << int(D::original) << int(C::original) << "pcm_s24be" << 48000 << 1;
        QTest::newRow("float stays float")
            << int(AV_CODEC_ID_PCM_F32LE) << 48000 << 2 << int(F::aiff) << int(R::original)
            << int(D::original) << int(C::original) << "pcm_f32be" << 48000 << 2;
        QTest::newRow("FLAC resampled")
            << int(AV_CODEC_ID_FLAC) << 96000 << 2 << int(F::wav) << int(R::r48000) << int(D::original)
            << int(C::original) << "pcm_s16le" << 48000 << 2;
        // All three choices override the source at once: 16-bit stereo at 44.1 kHz must come out
        // as 32-bit float mono at 96 kHz.
        QTest::newRow("chosen depth and mono")
            << int(AV_CODEC_ID_PCM_S16LE) << 44100 << 2 << int(F::wav) << int(R::r96000) << int(D::b32f)
            << int(C::mono) << "pcm_f32le" << 96000 << 1;
        QTest::newRow("mono to stereo")
            << int(AV_CODEC_ID_PCM_S16LE) << 22050 << 1 << int(F::aiff) << int(R::r44100) << int(D::b24)
            << int(C::stereo) << "pcm_s24be" << 44100 << 2;
        // The 24-bit depth asked for here must not disturb an AAC output, and six channels must
        // not be folded down to two.
        QTest::newRow("5.1 stays 5.1")
            << int(AV_CODEC_ID_PCM_S16LE) << 48000 << 6 << int(F::m4a) << int(R::original) << int(D::b24)
            << int(C::original) << "aac" << 48000 << 6;
        QTest::newRow("M4A at 44.1") << int(AV_CODEC_ID_PCM_S16LE) << 48000 << 2 << int(F::m4a)
                                     << int(R::r44100) << int(D::original) << int(C::mono) << "aac" << 44100
                                     << 1;
    }
    void formats() {
        QFETCH(int, sourceCodec);
        QFETCH(int, sourceRate);
        QFETCH(int, sourceChannels);
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(int, depth);
        QFETCH(int, channels);
        QFETCH(QString, codec);
        QFETCH(int, outRate);
        QFETCH(int, outChannels);
        const bool flac = sourceCodec == AV_CODEC_ID_FLAC;
        const QString source =
            path(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), flac ? "flac" : "wav"));
        QVERIFY(fixtures::writeAudio(source, {sourceRate, sourceChannels, AVCodecID(sourceCodec), 0.5}));
        // The extension list is indexed by the enum's number, so its order must match
        // AudioOutputFormat; a reordered enum would pair a format with the wrong extension.
        const QString output =
            path(QStringLiteral("%1-out.%2")
                     .arg(QTest::currentDataTag(), QStringList{"wav", "aiff", "mp3", "m4a"}[format]));
        // The output path is already taken, so the conversion has to replace the old file under
        // the same name; the probe below would fail on the leftover text.
        QVERIFY(writeFile(output, "an old file in the way"));
        QList<double> reports;
        // No lame path is passed, so these formats must work without the encoder. The first of the
        // two numbers is the MP3 bitrate in kbit/s, as mp3ThroughLame confirms, and has no bearing
        // on these rows.
        const std::optional<QString> result = convertAudioFile(
            std::nullopt, source, AudioOutputFormat(format), AudioSampleRate(rate), AudioBitDepth(depth),
            AudioChannels(channels), 192, 128, output, [&](double current, double speed) {
                reports.append(current);
                // These formats report a constant speed of 1.0, unlike MP3, whose speed is
                // measured. A failed QCOMPARE leaves only this lambda: the row is marked as
                // failed, but the conversion runs on.
                QCOMPARE(speed, 1.0);
            });
        QCOMPARE(result, std::optional(output));
        const QJsonObject audio = fixtures::stream(fixtures::probe(output), "audio");
        QCOMPARE(audio.value("codec_name").toString(), codec);
        // ffprobe writes the sample rate as a JSON string and the channel count as a number, so
        // the rate goes through toString() first; toInt() alone would give 0.
        QCOMPARE(audio.value("sample_rate").toString().toInt(), outRate);
        QCOMPARE(audio.value("channels").toInt(), outChannels);
        const double duration =
            fixtures::probe(output).value("format").toObject().value("duration").toString().toDouble();
        // The margin of 50 ms leaves room for resampling and for AAC's frames of 1024 samples,
        // about 23 ms each at 44.1 kHz.
        QVERIFY2(std::abs(duration - 0.5) < 0.05, qPrintable(QString::number(duration)));
        QVERIFY(!reports.isEmpty());
        // Progress may repeat a value but must not go back, and it may pass the half second only
        // by rounding error.
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QVERIFY(reports.last() <= 0.5 + 1e-9);
    }

    void refusalsGiveNothing() {
        QVERIFY(fixtures::writeAudio(path("hi.wav"), {48000, 2, AV_CODEC_ID_PCM_S16LE, 0.2}));
        // AAC stops at 96 kHz.
        QCOMPARE(convertAudioFile(std::nullopt, path("hi.wav"), AudioOutputFormat::m4a,
                                  AudioSampleRate::r192000, AudioBitDepth::original, AudioChannels::original,
                                  192, 256, path("hi.m4a"), {}),
                 std::nullopt);
        // MP3 without an encoder path must be refused, even though the source is good.
        QCOMPARE(convertAudioFile(std::nullopt, path("hi.wav"), AudioOutputFormat::mp3,
                                  AudioSampleRate::original, AudioBitDepth::original, AudioChannels::original,
                                  192, 256, path("hi.mp3"), {}),
                 std::nullopt);
        // Four bytes carry the right extension and the right first word but no audio, so the
        // refusal must come from reading the content.
        QVERIFY(writeFile(path("silent.txt.wav"), "RIFF"));
        QCOMPARE(convertAudioFile(std::nullopt, path("silent.txt.wav"), AudioOutputFormat::wav,
                                  AudioSampleRate::original, AudioBitDepth::original, AudioChannels::original,
                                  192, 256, path("silent-out.wav"), {}),
                 std::nullopt);
    }

    // The middle column holds only the arguments that depend on rate and channels; lameArguments()
    // adds the fixed ones around it.
    void lameArguments_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("middle");
        QTest::newRow("originals") << int(AudioSampleRate::original) << int(AudioChannels::original)
                                   << QStringList{};
        QTest::newRow("48k stereo") << int(AudioSampleRate::r48000) << int(AudioChannels::stereo)
                                    << QStringList{"--resample", "48", "-m", "j"};
        // MP3 goes no higher than 48 kHz, so a higher choice falls to the rate that divides it
        // evenly: 88.2 / 2 = 44.1, 96 / 2 = 48 and 192 / 4 = 48. Mono needs both -a, which mixes
        // stereo down, and -m m, which sets the mode.
        QTest::newRow("88.2k mono") << int(AudioSampleRate::r88200) << int(AudioChannels::mono)
                                    << QStringList{"--resample", "44.1", "-a", "-m", "m"};
        QTest::newRow("96k") << int(AudioSampleRate::r96000) << int(AudioChannels::original)
                             << QStringList{"--resample", "48"};
        QTest::newRow("192k") << int(AudioSampleRate::r192000) << int(AudioChannels::original)
                              << QStringList{"--resample", "48"};
    }
    void lameArguments() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QStringList, middle);
        // The order counts as well as the content: input and output come last, and the scripts in
        // aStoppedEncoderEndsTheConversion find their operands by that position.
        const QStringList expected =
            QStringList{"--quiet", "--nohist", "--noreplaygain", "--cbr", "-b", "192"} + middle +
            QStringList{"/in.wav", "/out.mp3"};
        QCOMPARE(ConversionExporter::lameArguments(AudioSampleRate(rate), AudioChannels(channels), 192,
                                                   "/in.wav", "/out.mp3"),
                 expected);
    }

    void mp3ThroughLame_data() {
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<int>("sourceChannels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("outChannels");
        // Rate and channels both go up here, from 44.1 kHz mono; the 192k in the name is the
        // bitrate that all rows share.
        QTest::newRow("192k 48 kHz stereo")
            << 44100 << 1 << int(AudioSampleRate::r48000) << int(AudioChannels::stereo) << 48000 << 2;
        QTest::newRow("88.2 kHz to 44.1")
            << 88200 << 2 << int(AudioSampleRate::r88200) << int(AudioChannels::mono) << 44100 << 1;
        // 32 kHz is a rate MP3 supports, so it must pass through without resampling.
        QTest::newRow("originals") << 32000 << 2 << int(AudioSampleRate::original)
                                   << int(AudioChannels::original) << 32000 << 2;
    }
    void mp3ThroughLame() {
        QFETCH(int, sourceRate);
        QFETCH(int, sourceChannels);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, outRate);
        QFETCH(int, outChannels);
        const std::optional<QString> lame = lamePath();
        // A missing lame fails the test instead of skipping it, so a machine without the encoder
        // can't pass unnoticed.
        if (!lame)
            QFAIL("lame is not installed (scripts/setup installs it)");
        const QString source = path(QStringLiteral("src-%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(fixtures::writeAudio(source, {sourceRate, sourceChannels, AV_CODEC_ID_PCM_S16LE, 2.0}));
        const QString output = path(QStringLiteral("mp3-%1.mp3").arg(QTest::currentDataTag()));
        QList<double> reports;
        // A depth of 24 bits is asked for although an MP3 stores none; the request must still
        // succeed with the same result.
        const std::optional<QString> result =
            convertAudioFile(lame, source, AudioOutputFormat::mp3, AudioSampleRate(rate), AudioBitDepth::b24,
                             AudioChannels(channels), 192, 128, output,
                             [&](double current, double) { reports.append(current); });
        QCOMPARE(result, std::optional(output));
        const QJsonObject audio = fixtures::stream(fixtures::probe(output), "audio");
        QCOMPARE(audio.value("codec_name").toString(), "mp3");
        QCOMPARE(audio.value("sample_rate").toString().toInt(), outRate);
        QCOMPARE(audio.value("channels").toInt(), outChannels);
        // The encoding is at a constant bitrate, so the stream reports exactly 192 × 1000 bits per
        // second and needs no margin.
        QCOMPARE(audio.value("bit_rate").toString().toInt(), 192000);
        QVERIFY(!reports.isEmpty());
        QVERIFY(reports.last() > 1.9);
    }

    // The progress of an MP3 is what the encoder has written, never ahead of it, and its speed is the
    // one measured, so that the time remaining is true: whether lame reads the file itself (16- and
    // 24-bit PCM in WAV and AIFF) or the decoded audio through the pipe.
    void mp3ProgressFollowsTheEncoder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("codec");
        QTest::newRow("16-bit WAV") << QStringLiteral("long16.wav") << int(AV_CODEC_ID_PCM_S16LE);
        QTest::newRow("24-bit AIFF") << QStringLiteral("long24.aiff") << int(AV_CODEC_ID_PCM_S24BE);
        QTest::newRow("FLAC through the pipe") << QStringLiteral("long.flac") << int(AV_CODEC_ID_FLAC);
    }
    void mp3ProgressFollowsTheEncoder() {
        QFETCH(QString, name);
        QFETCH(int, codec);
        const std::optional<QString> lame = lamePath();
        if (!lame)
            QFAIL("lame is not installed (scripts/setup installs it)");
        constexpr double seconds = 40;
        QVERIFY(fixtures::writeAudio(path(name), {44100, 2, AVCodecID(codec), seconds}));
        const QString output = path(name + QStringLiteral(".mp3"));
        // The first two values are what the callback was given. The others are taken at that
        // moment: the seconds of sound the output file holds and the seconds since the test's
        // clock started.
        struct Report {
            double current, speed, written, wall;
        };
        QList<Report> reports;
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> result = convertAudioFile(
            lame, path(name), AudioOutputFormat::mp3, AudioSampleRate::original, AudioBitDepth::original,
            AudioChannels::original, 128, 128, output, [&](double current, double speed) {
                // At a constant 128 kbit/s the size gives the duration: 160000 bytes × 8 / 128000
                // = 10 s. The divisor must match the bitrate passed above. The size is read after
                // the reported value was worked out, and a growing file can only make it larger,
                // so an honest report never exceeds it.
                const double written = double(QFileInfo(output).size()) * 8 / 128000;
                reports.append({current, speed, written, double(clock.elapsed()) / 1000});
            });
        QCOMPARE(result, std::optional(output));
        const double duration =
            fixtures::probe(output).value("format").toObject().value("duration").toString().toDouble();
        QVERIFY2(std::abs(duration - seconds) < 0.2, qPrintable(QString::number(duration)));
        // One report at the very end would satisfy the checks below without showing any progress,
        // so at least two are required.
        QVERIFY(reports.size() >= 2);
        QVERIFY(reports.last().current > seconds - 1);
        for (const Report& r : std::as_const(reports)) {
            QVERIFY2(
                r.current <= r.written + 1e-6,
                qPrintable(QStringLiteral("%1 s reported with %2 s written").arg(r.current).arg(r.written)));
            // Exactly 1.0 is the constant the other formats report; seeing it here would mean the
            // speed was not measured.
            QVERIFY(r.speed != 1.0);
            // Reports without a positive speed have nothing to compare, and in the first 0.2 s the
            // quotient rests on too little time.
            if (r.speed > 0 && r.wall > 0.2) {
                // The encoder's clock starts after ours and is read before we read ours, so a speed
                // measured from the seconds written is never below the same seconds over our time; a
                // speed counted in media seconds (1.0) is far below it.
                const double measured = r.current / r.wall;
                // With 20 s reported after 0.5 s the measured speed is 40, so at least 39.6 is
                // required; the one percent absorbs rounding and clock granularity.
                QVERIFY2(r.speed >= measured * 0.99,
                         qPrintable(QStringLiteral("speed %1, measured %2").arg(r.speed).arg(measured)));
            }
        }
    }

    // The audio reaches the encoder through a pipe; the MP3 is the one lame makes of the same WAV file.
    void mp3IsLamesOwnOfTheWav() {
        const std::optional<QString> lame = lamePath();
        if (!lame)
            QFAIL("lame is not installed (scripts/setup installs it)");
        QVERIFY(fixtures::writeAudio(path("same.wav"), {44100, 2, AV_CODEC_ID_PCM_S16LE, 3.0}));
        QCOMPARE(convertAudioFile(lame, path("same.wav"), AudioOutputFormat::mp3, AudioSampleRate::original,
                                  AudioBitDepth::original, AudioChannels::original, 256, 128,
                                  path("same-ours.mp3"), {}),
                 std::optional(path("same-ours.mp3")));
        QProcess byHand;
        // Uses the same argument builder and the same 256 kbit/s as the conversion above, so only
        // the output path and the way lame is started can differ.
        byHand.start(*lame,
                     ConversionExporter::lameArguments(AudioSampleRate::original, AudioChannels::original,
                                                       256, path("same.wav"), path("same-lame.mp3")));
        QVERIFY(byHand.waitForFinished(60000));
        QCOMPARE(byHand.exitCode(), 0);
        const QByteArray ours = readFile(path("same-ours.mp3"));
        // Three seconds at 256 kbit/s make about 96000 bytes. The lower bound keeps two empty or
        // missing files from counting as equal.
        QVERIFY(ours.size() > 50000);
        QVERIFY(ours == readFile(path("same-lame.mp3")));
    }

    // An encoder that stops early, fails or is cancelled while the pipe is full ends the conversion at
    // once: no output, the source as it was, and no pipe left behind.
    void aStoppedEncoderEndsTheConversion_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("cancelled");
        // The encoder's last two arguments are its input and its output.
        const QByteArray operands = "for a; do in=$out; out=$a; done\n";
        QTest::newRow("fails at once") << QByteArray("exit 1\n") << false;
        // The loop moves each argument from out to in, so after the last one they hold the final
        // two. The script then creates an empty output and exits with 0: a success status alone
        // must not be taken for a finished MP3.
        QTest::newRow("says done without reading") << operands + ": > \"$out\"\nexit 0\n" << false;
        // Reads 100000 bytes of a source of roughly 10.6 MB (60 s × 44100 × 4 bytes), then claims
        // success with most of the audio unread.
        QTest::newRow("stops after a little")
            << operands + "head -c 100000 \"$in\" > /dev/null\n: > \"$out\"\nexit 0\n"
            << false;
        // The shell kills itself, so the process ends by a signal instead of an exit code and
        // leaves its empty output behind.
        QTest::newRow("killed midway")
            << operands + "head -c 100000 \"$in\" > /dev/null\n: > \"$out\"\nkill -KILL $$\n"
            << false;
        // An empty script selects the real lame; the cancel flag is already set when the
        // conversion is called.
        QTest::newRow("cancelled") << QByteArray() << true;
    }
    void aStoppedEncoderEndsTheConversion() {
        QFETCH(QByteArray, script);
        QFETCH(bool, cancelled);
        std::optional<QString> lame = lamePath();
        if (!script.isEmpty()) {
            lame = path(QStringLiteral("lame-%1.sh").arg(QTest::currentDataTag()));
            QVERIFY(writeFile(*lame, "#!/bin/sh\n" + script));
            // The script is started like a program, so it needs the execute permission, which a
            // newly written file lacks.
            QVERIFY(QFile::setPermissions(*lame, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        if (!lame)
            QFAIL("lame is not installed (scripts/setup installs it)");
        // The minute of audio is written by whichever row runs first and reused by the others,
        // which works because no conversion may change it.
        if (!QFile::exists(path("long.wav")))
            QVERIFY(fixtures::writeAudio(path("long.wav"), {44100, 2, AV_CODEC_ID_PCM_S16LE, 60}));
        const QByteArray source = readFile(path("long.wav"));
        auto cancel = std::make_shared<LockedFlag>();
        cancel->set(cancelled);
        const QString output = path(QStringLiteral("stopped-%1.mp3").arg(QTest::currentDataTag()));
        QCOMPARE(convertAudioFile(lame, path("long.wav"), AudioOutputFormat::mp3, AudioSampleRate::original,
                                  AudioBitDepth::original, AudioChannels::original, 320, 128, output, {},
                                  cancel),
                 std::nullopt);
        // Most of the scripts create this file themselves, so its absence shows that the
        // conversion removes what a failed encoder left.
        QVERIFY(!QFile::exists(output));
        QCOMPARE(readFile(path("long.wav")), source);
        // QDir::System is needed because a named pipe is not listed among ordinary files. Both
        // folders must hold no entry starting with lame-; the test's own scripts share that prefix
        // but lie in m_dir.
        QCOMPARE(QDir(AppPaths::privateTemp()).entryList({"lame-*"}, QDir::AllEntries | QDir::System),
                 QStringList{});
        QCOMPARE(QDir(WorkFolder::path()).entryList({"lame-*"}, QDir::AllEntries | QDir::System),
                 QStringList{});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file follows because a
// Q_OBJECT class defined in a .cpp needs its generated code included after the definition.
QTEST_GUILESS_MAIN(TestAudioConversion)
#include "tst_audioconversion.moc"
