// The conversion job: naming and placement of outputs, collisions, overwrite mode, cancellation,
// failures, progress and the completion notification, on small media made here.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"

#include "platform/AppPaths.h"
#include "shelf/ShelfProgressState.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ConversionExporter;

class TestConversionJob final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    QString wav(const QString& relative, fixtures::AudioSpec wanted = {}) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        wanted.seconds = 0.5;
        if (!fixtures::writeAudio(p, wanted))
            qFatal("cannot make %s", qPrintable(p));
        return p;
    }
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
        QTest::newRow("5.0") << 5.0 << "";
        QTest::newRow("5.5") << 5.5 << "~5s remaining";
        QTest::newRow("59.9") << 59.9 << "~59s remaining";
        QTest::newRow("60") << 60.0 << "~1:00 remaining";
        QTest::newRow("3725") << 3725.0 << "~62:05 remaining";
        QTest::newRow("nan") << std::nan("") << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("negative") << -30.0 << "";
    }
    void etaText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ConversionExporter::etaText(seconds), text);
    }

    void names_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("final");
        QTest::newRow("inner dots") << "take.final.wav"
                                    << "/T/take.final.mp3"
                                    << "/S/take.final.mp3";
        QTest::newRow("no dot") << "README"
                                << "/T/README.mp3"
                                << "/S/README.mp3";
        QTest::newRow("leading dot") << ".hidden"
                                     << "/T/.hidden.mp3"
                                     << "/S/.hidden.mp3";
        QTest::newRow("empty") << ""
                               << "/T/output.mp3"
                               << "/S/song.mp3";
        QTest::newRow("folders") << "Album/CD1/01.flac"
                                 << "/T/Album/CD1/01.mp3"
                                 << "/S/01.mp3";
        QTest::newRow("climbing out") << "../../etc/x.wav"
                                      << "/T/etc/x.mp3"
                                      << "/S/x.mp3";
    }
    void names() {
        QFETCH(QString, relativePath);
        QFETCH(QString, temporary);
        QFETCH(QString, final);
        QCOMPARE(outputFileName("/T", relativePath, "mp3"), temporary);
        QCOMPARE(destinationURL(relativePath, "mp3", "/S/song.wav", ConversionOutputMode::flatFolder,
                                std::nullopt),
                 std::optional(final));
    }

    void mirroredFoldersStayInsideTheOutputFolder() {
        const QString out = path("mirror-out");
        QDir().mkpath(out);
        QDir().mkpath(path("elsewhere"));
        QVERIFY(QFile::link(path("elsewhere"), out + "/link"));
        QCOMPARE(destinationURL("link/x.wav", "m4a", "/S/x.wav", ConversionOutputMode::mirrorTree, out),
                 std::nullopt);
        QVERIFY(QDir(path("elsewhere")).isEmpty());
        const std::optional<QString> climbed =
            destinationURL("../x/y.wav", "m4a", "/S/y.wav", ConversionOutputMode::mirrorTree, out);
        QVERIFY(climbed);
        QVERIFY(climbed->startsWith(QFileInfo(out).canonicalFilePath() + "/x/"));
    }

    void flatOutputNumbersNameCollisions() {
        if (!lamePath())
            QFAIL("lame is not installed (scripts/setup installs it)");
        const QString a = wav("flat/a/x.wav");
        const QString b = wav("flat/b/x.wav");
        ConversionOptions o;
        o.audioFormat = AudioOutputFormat::mp3;
        o.mp3Bitrate = 128;
        o.outputFolder = QUrl::fromLocalFile(path("flat/F"));
        const auto run = runJob(requestFor({a, b}, o));
        QVERIFY(run->completed);
        QCOMPARE(run->outputs, (QList<QUrl>{QUrl::fromLocalFile(path("flat/F/x.mp3")),
                                            QUrl::fromLocalFile(path("flat/F/x 2.mp3"))}));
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
        QCOMPARE(QImageReader(path("over/plain.jpg")).format(), QByteArray("jpeg"));

        // An unrelated file holding the target's name stays as it was.
        const QString photo = png("over/photo.png");
        QVERIFY(writeFile(path("over/photo.jpg"), "not ours"));
        run = runJob(requestFor({photo}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("over/photo 2.jpg"))});
        QCOMPARE(readFile(path("over/photo.jpg")), QByteArray("not ours"));
        QVERIFY(!QFile::exists(photo));
        QCOMPARE(QImageReader(path("over/photo 2.jpg")).format(), QByteArray("jpeg"));

        // The same type: the output takes the source's place; an extension in other case is the same file.
        const QString upper = png("over/shot.PNG", {30, 20});
        o.imageFormat = ImageOutputFormat::png;
        o.imageDimensions = ImageDimensionsPreset::square;
        run = runJob(requestFor({upper}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(upper)});
        QCOMPARE(QImage(upper).size(), QSize(20, 20));
        QCOMPARE(QDir(path("over")).entryList(QDir::Files | QDir::Hidden).size(), 4);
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
        QVERIFY(indeterminate.contains(true));
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    void theSameFileTwiceIsConvertedOnce() {
        const QString a = png("twice/a.png");
        ConversionOptions o;
        o.imageFormat = ImageOutputFormat::webp;
        const auto run = runJob(requestFor({a, path("twice"), path("twice/../twice/a.png")}, o));
        QCOMPARE(run->outputs, QList<QUrl>{QUrl::fromLocalFile(path("twice/a.webp"))});
    }

    void nothingConvertedIsAFailure_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("mp3");
        QTest::newRow("every file failed") << QStringList{"bad/broken.png", "bad/broken.wav"} << false;
        QTest::newRow("empty list") << QStringList{} << false;
        QTest::newRow("no encoder for an MP3") << QStringList{"bad/good.wav"} << true;
    }
    void nothingConvertedIsAFailure() {
        QFETCH(QStringList, files);
        QFETCH(bool, mp3);
        QVERIFY(writeFile(path("bad/broken.png"), "not a picture"));
        QVERIFY(writeFile(path("bad/broken.wav"), "RIFF but not really"));
        wav("bad/good.wav");
        QStringList paths;
        for (const QString& f : files)
            paths.append(path(f));
        RecordingNotificationServer server;
        ShelfProgressState progress;
        ConversionOptions o;
        o.audioFormat = mp3 ? AudioOutputFormat::mp3 : AudioOutputFormat::wav;
        o.outputFolder = QUrl::fromLocalFile(path("bad/out"));
        ConversionRequest request = requestFor(paths, o);
        if (mp3)
            request.lamePath = path("bad/no-such-lame");
        request.progress = &progress;
        const QString scratch = request.tempFolder.toLocalFile();
        const auto run = runJob(request);
        QVERIFY(run->completed);
        QVERIFY(run->outputs.isEmpty());
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::error);
        QVERIFY(!QFileInfo::exists(scratch));
        QVERIFY(!QFileInfo::exists(path("bad/out")));
        QTest::qWait(100);
        QVERIFY(server.received.isEmpty());
    }

    void cancellation_data() {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("before the first file") << true;
        QTest::newRow("while the last file converts") << false;
    }
    void cancellation() {
        QFETCH(bool, beforeStart);
        RecordingNotificationServer server;
        const QString a = wav(QStringLiteral("cancel%1/a.wav").arg(beforeStart));
        ShelfProgressState progress;
        ConversionOptions o;
        o.audioFormat = AudioOutputFormat::aiff;
        ConversionRequest request = requestFor({a}, o);
        request.progress = &progress;
        if (beforeStart)
            request.cancelFlag->set(true);
        else
            connect(&progress, &ShelfProgressState::phaseChanged, this, [&] {
                if (progress.phase().isRunning() && !progress.phase().percent() && progress.cancelHandler())
                    progress.cancelHandler()();
            });
        const QString scratch = request.tempFolder.toLocalFile();
        const auto run = runJob(request);
        QVERIFY(run->cancelled);
        QVERIFY(!run->completed);
        QVERIFY(!QFileInfo::exists(QFileInfo(a).path() + "/a.aiff"));
        QVERIFY(!QFileInfo::exists(scratch));
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::idle);
        QCOMPARE(progress.label(), QString());
        QTest::qWait(100);
        QVERIFY(server.received.isEmpty());
    }

    void completionNotification_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        QTest::newRow("one") << 1 << "1 file ready on \"Photos \u2014 Converted\"";
        QTest::newRow("two") << 2 << "2 files ready on \"Photos \u2014 Converted\"";
    }
    void completionNotification() {
        QFETCH(int, count);
        QFETCH(QString, body);
        RecordingNotificationServer server;
        QStringList images;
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
            if (progress.phase().percent() && *progress.phase().percent() > 0)
                fractions.append(*progress.phase().percent());
            QVERIFY(progress.etaString().isEmpty());
        });
        ConversionOptions o;
        ConversionRequest request =
            requestFor({png("weights/1.png"), png("weights/2.png"), png("weights/3.png")}, o);
        request.progress = &progress;
        const auto run = runJob(request);
        QCOMPARE(run->outputs.size(), 3);
        QCOMPARE(fractions.size(), 3);
        QVERIFY(qFuzzyCompare(fractions.at(0), 1.0 / 3));
        QVERIFY(qFuzzyCompare(fractions.at(1), 2.0 / 3));
        QCOMPARE(fractions.at(2), 0.99);
    }

    void aReplacedJobLeavesTheProgressAlone() {
        ShelfProgressState progress;
        ConversionOptions o;
        ConversionRequest request = requestFor({png("replaced/a.png")}, o);
        request.progress = &progress;
        const auto run = runJob(request, false);
        progress.start("Zipping\u2026");
        QTRY_VERIFY(run->completed);
        QCOMPARE(progress.label(), "Zipping\u2026");
        QVERIFY(progress.phase().isRunning());
    }

    void scratchFolders() {
        const QUrl first = makeTempFolder();
        QVERIFY(isScratchFolder(first.toLocalFile()));
        QVERIFY(!isScratchFolder(path("")));
        QVERIFY(!isScratchFolder(AppPaths::applicationSupport()));
        const QString root = QFileInfo(first.toLocalFile()).path();
        QVERIFY(QFile::link(path(""), root + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        const QDir links(root);
        for (const QFileInfo& link :
             links.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (link.isSymLink())
                QVERIFY(!isScratchFolder(link.filePath()));
    }

    void leftoversOfACrashedRunGoAtTheNextStart() {
        const QString root = AppPaths::applicationSupport() + "/ConversionTemp";
        const QString leftover = root + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QVERIFY(writeFile(leftover + "/half.wav", "x"));
        QVERIFY(writeFile(root + "/notes.txt", "keep"));
        QProcess again;
        again.start(QCoreApplication::applicationFilePath(), {"scratchFolders"});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(root + "/notes.txt"));
    }
};

QTEST_GUILESS_MAIN(TestConversionJob)
#include "tst_conversionjob.moc"
