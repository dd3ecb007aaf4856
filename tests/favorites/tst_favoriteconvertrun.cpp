// The convert favourite: the preset's options, the start and its failures, the converted shelf, the
// clearing of the sources and cancellation, with real conversions of small media made here.
#include "FavoriteTestShelf.h"
#include "MediaFixtures.h"

#include "favorites/FavoriteConvertRun.h"
#include "platform/AppPaths.h"
#include "platform/HeifLibrary.h"
#include "platform/SystemColors.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/ConvertedShelf.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QTest>

namespace {

// Encodes a 32 x 24 picture of one colour in memory. `format` has to be one that Qt writes without
// plug-ins, because initTestCase takes the plug-in paths away; the callers here use PNG and BMP.
QByteArray imageBytes(const char* format) {
    QImage image(QSize(32, 24), QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Makes 0.3 seconds of audio at `scratch` and reads the file back, because the fixture writer
// works on a path while addFile() wants bytes. A failed write ends the whole test program through
// qFatal.
QByteArray wavBytes(const QString& scratch) {
    fixtures::AudioSpec wanted;
    wanted.seconds = 0.3;
    if (!fixtures::writeAudio(scratch, wanted))
        qFatal("cannot make %s", qPrintable(scratch));
    QFile f(scratch);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists the working folders under ConversionTemp so that a test can compare them before and after
// a run. A missing parent gives an empty list, so the comparison also holds when no conversion has
// made one yet.
QStringList scratchFolders() {
    return QDir(AppPaths::applicationSupport() + QStringLiteral("/ConversionTemp"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// The runner over a shelf named "Shots" of real files, with the real conversion job.
class ConvertFixture final : public FavoriteRunFixture {
public:
    ConvertFixture()
        : FavoriteRunFixture(QStringLiteral("Shots")) {}
    // The lookup is static and would outlast the fixture. Tests install lambdas that refer to a
    // local counter, so it is dropped here before a later test could call into a finished
    // function.
    ~ConvertFixture() { FavoriteConvertRun::setLameLookup({}); }

    ShelfFile png(const QString& name) { return shelf.addFile(name, imageBytes("PNG")); }
    // The name alone gets this file accepted as media; the bytes then fail to decode. A run over
    // such files therefore ends with "did not produce any output files" and not with the message
    // about unsupported items.
    ShelfFile broken(const QString& name) { return shelf.addFile(name, QByteArrayLiteral("not a picture")); }
    // The scratch folder lies beside the files folder, so t.wav is not found among the sources
    // when a test lists or converts them.
    ShelfFile wav(const QString& name) {
        return shelf.addFile(name,
                             wavBytes(shelf.folder(QStringLiteral("scratch")) + QStringLiteral("/t.wav")));
    }

    // Stores a conversion preset and returns the id that a pin refers to. The picture format is
    // fixed to PNG, so tests can name the outputs in advance: "a.png" gives "a.png" and "pic.bmp"
    // gives "pic.png".
    QUuid preset(const QString& outputMode, const QString& audioFormat = QStringLiteral("wav")) {
        ConversionPreset p;
        p.id = QUuid::createUuid();
        p.name = QStringLiteral("Web");
        p.audioFormat = audioFormat;
        p.mp3Bitrate = 128;
        p.imageFormat = QStringLiteral("public.png");
        p.outputMode = outputMode;
        QList<ConversionPreset> list = shelf.presets.get().conversionPresets();
        list.append(p);
        shelf.presets.get().setConversionPresets(list);
        return p.id;
    }
    ShelfFavoriteAction pin(const QUuid& presetID, const QString& folder) const {
        return FavoriteRunFixture::pin(ShelfFavoriteToolKind::convert, presetID, folder);
    }
    ShelfFavoriteAction pin(const QUuid& presetID) const { return pin(presetID, out); }

    static QStringList names(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QList<Shelf> otherShelves() const {
        QList<Shelf> others = shelf.manager.shelves();
        others.removeIf([this](const Shelf& s) { return s.id == shelf.id; });
        return others;
    }
    QSet<QUuid> shelfIDs() const {
        QSet<QUuid> ids;
        for (const ShelfFile& f : shelf.files())
            ids.insert(f.id);
        return ids;
    }
};

// Each run test builds a new ConvertFixture, stores a preset, pins it as a favourite, hands it to
// the runner and waits for idle; then it looks at the feedback, the prompts, the disk and the
// shelves. The cancel test also steps in while a run is going on.
class TestFavoriteConvertRun final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // No image plug-ins: this system then writes only the built-in formats (and HEIC through
        // libheif), which is what the fallback to PNG is about.
        QCoreApplication::setLibraryPaths({});
    }

    void optionsFromPreset_data() {
        QTest::addColumn<QString>("raw");         // the value put in every text field that takes it
        QTest::addColumn<QString>("imageFormat"); // stored identifier
        QTest::addColumn<qint64>("quality");
        QTest::addColumn<QString>("dimensions");
        QTest::addColumn<QString>("outputMode");
        QTest::addColumn<QString>("expected"); // the options' raw values, as below
        QTest::addColumn<int>("expectedQuality");

        // Thirteen values in the order in which optionsFromPreset() collects them: audio format,
        // sample rate, bit depth, channels, video format, ProRes profile, CRF, frame rate,
        // resolution, video channels, picture format, picture dimensions, output mode.
        const QString fallbacks = QStringLiteral("wav original original original prores 3 21 original "
                                                 "original original public.png original flatFolder");
        // "image/png" and "inPlace" read well but are not stored identifiers, so both fall back,
        // to public.png and flatFolder. The quality of 90 is in range and passes unchanged.
        QTest::newRow("nothing parses") << "bogus"
                                        << "image/png" << qint64(90) << "huge"
                                        << "inPlace" << fallbacks << 90;
        // A quality above the range is held at its upper end: 250 becomes 100.
        QTest::newRow("empty values") << ""
                                      << "" << qint64(250) << ""
                                      << "" << fallbacks << 100;
        // public.jpeg is a known identifier, yet this set-up cannot write it, so PNG takes its
        // place. "2:3" comes back as "3:2", and a quality of -3 is raised to 0.
        QTest::newRow("unwritable picture format")
            << "bogus"
            << "public.jpeg" << qint64(-3) << "2:3"
            << "mirrorTree"
            << QStringLiteral("wav original original original prores 3 21 "
                              "original original original public.png 3:2 "
                              "mirrorTree")
            << 0;
        QTest::newRow("in place") << "bogus"
                                  << "public.png" << qint64(55) << "9:16"
                                  << "overwrite"
                                  << QStringLiteral("wav original original original prores 3 21 original "
                                                    "original original public.png 16:9 overwrite")
                                  << 55;
    }
    void optionsFromPreset() {
        QFETCH(QString, raw);
        QFETCH(QString, imageFormat);
        QFETCH(qint64, quality);
        QFETCH(QString, dimensions);
        QFETCH(QString, outputMode);
        QFETCH(QString, expected);
        QFETCH(int, expectedQuality);
        QVERIFY(!imageFormatIsSupported(ImageOutputFormat::jpeg));
        ConversionPreset p;
        p.audioFormat = p.sampleRate = p.bitDepth = p.channels = p.videoFormat = p.proResProfile = raw;
        p.videoCRF = p.frameRate = p.resolution = p.videoChannels = raw;
        p.mp3Bitrate = 96;
        p.aacBitrate = 512;
        p.imageFormat = imageFormat;
        p.imageQuality = quality;
        p.imageDimensions = dimensions;
        p.outputMode = outputMode;
        p.burnSubtitles = true;
        p.preserveImageMetadata = false;
        const ConversionOptions o = FavoriteConvertRun::optionsFromPreset(p);
        const QStringList got{rawValue(o.audioFormat),   rawValue(o.sampleRate),  rawValue(o.bitDepth),
                              rawValue(o.channels),      rawValue(o.videoFormat), rawValue(o.proResProfile),
                              rawValue(o.videoCRF),      rawValue(o.frameRate),   rawValue(o.resolution),
                              rawValue(o.videoChannels), rawValue(o.imageFormat), rawValue(o.imageDimensions),
                              rawValue(o.outputMode)};
        QCOMPARE(got.join(u' '), expected);
        QCOMPARE(o.imageQuality, expectedQuality);
        // Bit rates and switches are taken as stored; a preset carries no folder.
        QCOMPARE(o.mp3Bitrate, 96);
        QCOMPARE(o.aacBitrate, 512);
        QVERIFY(o.burnSubtitles);
        QVERIFY(!o.preserveImageMetadata);
        QVERIFY(!o.outputFolder);
    }

    // The counterpart to the fallbacks. Each text differs from the fallback of its field, such as
    // "28" against 21 for the CRF, so a field that was ignored fails here. The two channel counts
    // differ as well, so mixing up `channels` and `videoChannels` shows.
    void optionsTakeWhatParses() {
        ConversionPreset p;
        p.audioFormat = QStringLiteral("mp3");
        p.sampleRate = QStringLiteral("48000");
        p.bitDepth = QStringLiteral("24");
        p.channels = QStringLiteral("1");
        p.videoFormat = QStringLiteral("h265");
        p.proResProfile = QStringLiteral("1");
        p.videoCRF = QStringLiteral("28");
        p.frameRate = QStringLiteral("25");
        p.resolution = QStringLiteral("1280:720");
        p.videoChannels = QStringLiteral("2");
        p.imageFormat = QStringLiteral("public.heic");
        p.outputMode = QStringLiteral("mirrorTree");
        const ConversionOptions o = FavoriteConvertRun::optionsFromPreset(p);
        QCOMPARE(o.audioFormat, AudioOutputFormat::mp3);
        QCOMPARE(o.sampleRate, AudioSampleRate::r48000);
        QCOMPARE(o.bitDepth, AudioBitDepth::b24);
        QCOMPARE(o.channels, AudioChannels::mono);
        QCOMPARE(o.videoFormat, VideoOutputFormat::h265);
        QCOMPARE(o.proResProfile, ProResProfile::lt);
        QCOMPARE(o.videoCRF, VideoQualityCRF::low);
        QCOMPARE(o.frameRate, VideoFrameRate::f25);
        QCOMPARE(o.resolution, VideoResolution::hd720);
        QCOMPARE(o.videoChannels, AudioChannels::stereo);
        QCOMPARE(o.imageFormat,
                 HeifLibrary::canEncodeHevc() ? ImageOutputFormat::heic : ImageOutputFormat::png);
        QCOMPARE(o.outputMode, ConversionOutputMode::mirrorTree);
    }

    // The item of the output folder that holds an output; anything not inside stands for itself.
    void relativeOutputPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file in the folder") << "/o/out"
                                            << "/o/out/a.png"
                                            << "/o/out/a.png";
        // The first component below the folder is what counts: "Album/CD1/01.m4a" gives "Album",
        // the item that a shelf shows for the whole tree.
        QTest::newRow("deep in a tree") << "/o/out"
                                        << "/o/out/Album/CD1/01.m4a"
                                        << "/o/out/Album";
        // Trailing and doubled slashes must not produce an empty component, so the result is the
        // plain "/o/out/Album".
        QTest::newRow("folder with a slash") << "/o/out/"
                                             << "/o/out//Album//01.m4a"
                                             << "/o/out/Album";
        QTest::newRow("elsewhere") << "/o/out"
                                   << "/p/a.png"
                                   << "/p/a.png";
        // A bare prefix test would take "/o/out" as the start of "/o/out2/a.png"; the match has to
        // end at a slash.
        QTest::newRow("a sibling sharing the name's start") << "/o/out"
                                                            << "/o/out2/a.png"
                                                            << "/o/out2/a.png";
        // The text begins with the folder, but ".." leads out of it again. The output is then
        // returned exactly as given, not in a cleaned form.
        QTest::newRow("up and out") << "/o/out"
                                    << "/o/out/../b/a.png"
                                    << "/o/out/../b/a.png";
        QTest::newRow("the folder itself") << "/o/out"
                                           << "/o/out"
                                           << "/o/out";
    }
    void relativeOutputPath() {
        QFETCH(QString, folder);
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(ConvertedShelf::relativeOutputPath(QUrl::fromLocalFile(output), QUrl::fromLocalFile(folder)),
                 QUrl::fromLocalFile(expected));
    }

    // The converted shelf takes the outputs, or the top-level items of a mirrored tree; with the
    // setting off no shelf changes.
    void convertedShelf_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("createShelf");
        QTest::addColumn<QStringList>("onDisk");  // below the output folder
        QTest::addColumn<QStringList>("onShelf"); // the new shelf's files, below the output folder
        QTest::newRow("flat") << "flatFolder" << true << QStringList{"a.png", "b.png", "c.png"}
                              << QStringList{"a.png", "b.png", "c.png"};
        // "trip/a.png" and "trip/day2/b.png" share the top-level item "trip", so three outputs
        // give two entries on the shelf.
        QTest::newRow("mirrored tree")
            << "mirrorTree" << true << QStringList{"c.png", "trip/a.png", "trip/day2/b.png"}
            << QStringList{"c.png", "trip"};
        QTest::newRow("no converted shelf")
            << "mirrorTree" << false << QStringList{"c.png", "trip/a.png", "trip/day2/b.png"}
            << QStringList{};
    }
    void convertedShelf() {
        QFETCH(QString, mode);
        QFETCH(bool, createShelf);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, onShelf);
        ConvertFixture f;
        f.shelf.env.settings().setCreateConvertedShelf(createShelf);
        // A folder of pictures and a loose one: the tree mirrors them below their common folder.
        f.png(QStringLiteral("trip/a.png"));
        f.png(QStringLiteral("trip/day2/b.png"));
        const QString trip = f.shelf.filesFolder() + QStringLiteral("/trip");
        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        // png() has put both pictures on the shelf one by one. Replacing the list with their
        // folder makes the run find them by walking into "trip", which gives the mirrored tree
        // something to mirror. c.png is added afterwards so that this assignment does not remove
        // it.
        s.files = {ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(trip), std::nullopt, std::nullopt}};
        f.shelf.manager.updateShelf(s);
        f.png(QStringLiteral("c.png"));
        const QList<ShelfFile> before = f.shelf.files();
        const ShelfFavoriteAction favorite = f.pin(f.preset(mode));

        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QVERIFY(f.prompts.warnings.isEmpty());
        QVERIFY(f.prompts.folderPanels.isEmpty());
        QStringList found;
        QDirIterator it(f.out, QDir::Files, QDirIterator::Subdirectories);
        // Cuts the output folder and its slash off the path, leaving for example "trip/a.png". The
        // iterator promises no order, so the list is sorted before it is compared.
        while (it.hasNext())
            found << it.next().mid(f.out.size() + 1);
        found.sort();
        QCOMPARE(found, onDisk);
        QCOMPARE(f.shelf.files(), before);
        if (!createShelf) {
            QVERIFY(f.otherShelves().isEmpty());
            return;
        }
        QCOMPARE(f.otherShelves().size(), 1);
        const Shelf converted = f.otherShelves().first();
        QCOMPARE(converted.name, QStringLiteral("Shots \u2014 Converted"));
        QCOMPARE(converted.icon, QStringLiteral("arrow.triangle.2.circlepath"));
        QCOMPARE(converted.colorData, ShelfColorData::fromColor(SystemColors::purple()));
        QVERIFY(converted.favorites.isEmpty());
        // Looks the shelf up again on each call. `converted` is a copy from an earlier moment and
        // would not show files added since.
        auto shelved = [&] {
            QStringList names;
            const QList<ShelfFile> files = f.shelf.manager.shelf(converted.id)->files;
            for (const ShelfFile& file : files)
                names << file.url.toLocalFile().mid(f.out.size() + 1);
            names.sort();
            return names;
        };
        // Polls, so entries that reach the shelf after the runner has gone idle still count.
        QTRY_COMPARE(shelved(), onShelf);
    }

    // A preset that converts in place asks for no folder, before or during the run, and the outputs
    // take the sources' places.
    void inPlaceAsksForNoFolder() {
        ConvertFixture f;
        f.shelf.env.settings().setCreateConvertedShelf(false);
        // A BMP source with a PNG preset changes the extension, so the folder listing can tell a
        // replaced file from an untouched one.
        f.shelf.addFile(QStringLiteral("pic.bmp"), imageBytes("BMP"));
        ShelfFavoriteAction favorite = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::convert,
                                                                   f.preset(QStringLiteral("overwrite")));
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QVERIFY(f.prompts.folderPanels.isEmpty());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QCOMPARE(ConvertFixture::names(f.shelf.filesFolder()), QStringList{QStringLiteral("pic.png")});
        QVERIFY(ConvertFixture::names(f.out).isEmpty());
    }

    // Runs that end in failure: the button fails with a beep, the alert follows, and neither the
    // shelves nor the output folder change.
    void failures_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("audioFormat");
        QTest::addColumn<QString>("message");
        const QString noMedia = QStringLiteral("None of the selected items contain supported media files.");
        const QString noOutput = QStringLiteral("Conversion did not produce any output files.");
        // One item is a file of an unsupported type, the other a folder with nothing in it;
        // neither yields a media file to convert.
        QTest::newRow("no media") << QStringList{"notes.txt", "empty"} << "wav" << noMedia;
        QTest::newRow("every file fails") << QStringList{"bad.png", "worse.png"} << "wav" << noOutput;
        // The picture could be converted by itself, as mp3PresetOnPicturesRuns shows, but the
        // missing encoder fails the whole run and a.png produces nothing either.
        QTest::newRow("MP3 without the encoder") << QStringList{"a.png", "tone.wav"} << "mp3" << noOutput;
    }
    void failures() {
        QFETCH(QStringList, files);
        QFETCH(QString, audioFormat);
        QFETCH(QString, message);
        ConvertFixture f;
        int lookups = 0;
        FavoriteConvertRun::setLameLookup([&lookups]() -> std::optional<QString> {
            ++lookups;
            return std::nullopt;
        });
        for (const QString& name : files) {
            // The folder is made here but shelved further down by hand, because addFile() can only
            // shelve a file that it has written.
            if (name == u"empty")
                QDir().mkpath(f.shelf.folder(QStringLiteral("files/empty")));
            if (name.endsWith(u".wav"))
                f.wav(name);
            else if (name == u"a.png")
                f.png(name);
            else if (name != u"empty")
                f.broken(name);
        }
        if (files.contains(QStringLiteral("empty"))) {
            Shelf s = *f.shelf.manager.shelf(f.shelf.id);
            s.files.append(ShelfFile{QUuid::createUuid(),
                                     QUrl::fromLocalFile(f.shelf.filesFolder() + QStringLiteral("/empty")),
                                     std::nullopt, std::nullopt});
            f.shelf.manager.updateShelf(s);
        }
        // Both settings are on, so a failed run that still made a shelf or removed its sources
        // would be noticed below.
        f.shelf.env.settings().setCreateConvertedShelf(true);
        f.shelf.env.settings().setClearShelfAfterConversion(true);
        const QList<ShelfFile> before = f.shelf.files();
        const QStringList scratchBefore = scratchFolders();
        const ShelfFavoriteAction favorite = f.pin(f.preset(QStringLiteral("flatFolder"), audioFormat));

        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::failure);
        QCOMPARE(f.beeps, 1);
        QCOMPARE(f.prompts.warnings.size(), 1);
        QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Convert Favorite Failed"));
        QCOMPARE(f.prompts.warnings[0].second, message);
        // The encoder is sought once for the MP3 run with audio in it and not at all for a WAV
        // preset.
        QCOMPARE(lookups, audioFormat == u"mp3" ? 1 : 0);
        QCOMPARE(f.progress.phase(), ShelfProgressState::Phase::error());
        QVERIFY(ConvertFixture::names(f.out).isEmpty());
        QCOMPARE(f.shelf.files(), before);
        QVERIFY(f.otherShelves().isEmpty());
        QCOMPARE(scratchFolders(), scratchBefore);
    }

    // Only audio needs the encoder: the same MP3 preset on pictures runs without it.
    void mp3PresetOnPicturesRuns() {
        ConvertFixture f;
        int lookups = 0;
        FavoriteConvertRun::setLameLookup([&lookups]() -> std::optional<QString> {
            ++lookups;
            return std::nullopt;
        });
        f.png(QStringLiteral("a.png"));
        const ShelfFavoriteAction favorite =
            f.pin(f.preset(QStringLiteral("flatFolder"), QStringLiteral("mp3")));
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(lookups, 0);
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QCOMPARE(ConvertFixture::names(f.out), QStringList{QStringLiteral("a.png")});
    }

    // The sources that produced an output leave the shelf once the window's queue has run empty; a
    // failure of a waiting run keeps them for good.
    void clearAfterConversion_data() {
        QTest::addColumn<bool>("laterRunFails");
        QTest::newRow("later run succeeds") << false;
        QTest::newRow("later run fails") << true;
    }
    void clearAfterConversion() {
        QFETCH(bool, laterRunFails);
        ConvertFixture f;
        f.shelf.env.settings().setCreateConvertedShelf(false);
        f.shelf.env.settings().setClearShelfAfterConversion(true);
        const ShelfFile good = f.png(QStringLiteral("good.png"));
        const ShelfFile tone = f.wav(QStringLiteral("tone.wav"));
        const ShelfFile bad = f.broken(QStringLiteral("bad.png"));
        const ShelfFile notes = f.shelf.addFile(QStringLiteral("notes.txt"));
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        rename.isAdvanced = true;
        // With `useRegex` on, the lone "(" is an unclosed group and so no valid pattern, which
        // makes the later run fail. Otherwise the preset only puts "x-" in front of names and
        // succeeds.
        rename.useRegex = laterRunFails;
        rename.findText = laterRunFails ? QStringLiteral("(") : QString();
        rename.prefix = QStringLiteral("x-");
        f.shelf.presets.get().setRenamePresets({rename});
        const ShelfFavoriteAction convert = f.pin(f.preset(QStringLiteral("flatFolder")));
        // Both favourites share one rename preset but have ids of their own, by which the runner
        // keeps them and their feedback apart.
        const ShelfFavoriteAction later =
            FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, rename.id);
        const ShelfFavoriteAction last =
            FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, rename.id);

        // What the shelf holds as each waiting run begins.
        QList<QSet<QUuid>> seenAtBegin;
        // stateChanged can fire several times during one run; the isEmpty() test keeps the first
        // view only, the one from the start of `later`.
        QObject::connect(&f.runner, &FavoriteRunner::stateChanged, [&] {
            if (f.runner.runningFavoriteID() == later.id && seenAtBegin.isEmpty())
                seenAtBegin.append(f.shelfIDs());
        });
        f.runner.runOrQueueFavorite(convert);
        f.runner.runOrQueueFavorite(later);
        if (!laterRunFails)
            f.runner.runOrQueueFavorite(last);
        QVERIFY(f.waitIdle());

        QCOMPARE(f.runner.feedback(convert.id), FavoriteRunFeedback::success);
        QCOMPARE(ConvertFixture::names(f.out),
                 (QStringList{QStringLiteral("good.png"), QStringLiteral("tone.wav")}));
        const QSet<QUuid> all{good.id, tone.id, bad.id, notes.id};
        // All four files are still there when `later` begins, although the conversion has
        // succeeded by then: the clearing is held back, not done at the end of the run.
        QCOMPARE(seenAtBegin, QList<QSet<QUuid>>{all});
        // Holds in both cases: the pending ids are either used up by the clearing or thrown away
        // by the failure.
        QVERIFY(f.runner.pendingFavoriteClearIDs().isEmpty());
        if (laterRunFails) {
            QCOMPARE(f.runner.feedback(later.id), FavoriteRunFeedback::failure);
            QCOMPARE(f.shelfIDs(), all);
        } else {
            QCOMPARE(f.runner.feedback(later.id), FavoriteRunFeedback::success);
            // The broken picture made nothing and the notes are no media: both stay.
            QCOMPARE(f.shelfIDs(), (QSet<QUuid>{bad.id, notes.id}));
        }
    }

    // A cancel ends the run at once: nothing is converted after it, no shelf changes, and a run that
    // waited behind it converts its own files undisturbed.
    void cancel_data() {
        QTest::addColumn<bool>("whileReading");
        QTest::addColumn<bool>("withWaitingRun");
        QTest::newRow("while reading the files") << true << false;
        QTest::newRow("while reading, a run waiting") << true << true;
        QTest::newRow("while converting") << false << false;
    }
    void cancel() {
        QFETCH(bool, whileReading);
        QFETCH(bool, withWaitingRun);
        ConvertFixture f;
        f.shelf.env.settings().setCreateConvertedShelf(true);
        f.shelf.env.settings().setClearShelfAfterConversion(true);
        for (int i = 0; i < 6; ++i)
            f.png(QStringLiteral("p%1.png").arg(i));
        const QString other = f.shelf.folder(QStringLiteral("other"));
        const QUuid presetID = f.preset(QStringLiteral("flatFolder"));
        const ShelfFavoriteAction first = f.pin(presetID);
        const ShelfFavoriteAction second = f.pin(presetID, other);
        const QList<ShelfFile> before = f.shelf.files();
        const QStringList scratchBefore = scratchFolders();

        // The ring's tap: the handler, then the reset. While converting, it comes as the job reports
        // its first file, so that the flag is up before any output is placed.
        bool tapped = false;
        // Takes the handler from the progress state and calls it, as two steps: the first pair of
        // brackets fetches, the second runs. `tapped` is set first so that a label change caused
        // by the cancel cannot start another one.
        const auto tap = [&] {
            tapped = true;
            f.progress.cancelHandler()();
        };
        if (!whileReading) {
            // Connected before the run is started, or the first file could be reported unheard.
            // The label check skips count changes from other phases.
            QObject::connect(&f.progress, &ShelfProgressState::fileCountLabelChanged, &f.progress, [&] {
                if (!tapped && f.progress.label() == QStringLiteral("Converting\u2026"))
                    tap();
            });
        }
        f.runner.runOrQueueFavorite(first);
        if (withWaitingRun)
            f.runner.runOrQueueFavorite(second);
        // No event loop has run since the favourite was started, so the runner cannot have moved
        // on from the reading yet.
        if (whileReading) {
            tap();
            f.progress.reset();
            // The cancel is taken before the files have been read.
            f.shelf.env.scheduler().advance(0);
            // Compares with the first id instead of asking for none, because a waiting run may
            // already have taken over.
            QVERIFY(f.runner.runningFavoriteID() != first.id);
        } else {
            // Real conversion work takes real time, so this waits for the signal with a generous
            // limit of 30 seconds; the test stops here if no file is reported by then.
            QTRY_VERIFY_WITH_TIMEOUT(tapped, 30000);
            f.progress.reset();
        }
        QVERIFY(f.waitIdle());

        // A cancel is neither success nor failure: the feedback returns to idle, without a beep or
        // an alert.
        QCOMPARE(f.runner.feedback(first.id), FavoriteRunFeedback::idle);
        QCOMPARE(f.beeps, 0);
        QVERIFY(f.prompts.warnings.isEmpty());
        QVERIFY(ConvertFixture::names(f.out).isEmpty());
        // The waiting run has the same preset and sources but another folder. Its six outputs,
        // single new shelf and emptied source shelf show that the cancel neither reached it nor
        // took files from it.
        if (withWaitingRun) {
            QCOMPARE(f.runner.feedback(second.id), FavoriteRunFeedback::success);
            QCOMPARE(ConvertFixture::names(other).size(), 6);
            QCOMPARE(f.otherShelves().size(), 1);
            QVERIFY(f.shelf.files().isEmpty());
        } else {
            QVERIFY(f.otherShelves().isEmpty());
            QCOMPARE(f.shelf.files(), before);
        }
        // Polled because the job may remove its working folder a little after the runner is idle.
        QTRY_COMPARE(scratchFolders(), scratchBefore);
    }
};

QTEST_GUILESS_MAIN(TestFavoriteConvertRun)
#include "tst_favoriteconvertrun.moc"
