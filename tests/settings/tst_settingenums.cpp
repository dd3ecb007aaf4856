/*
 * Pins the strings under which settings are stored, and the lookups that turn stored or
 * system-supplied strings into enum cases, image formats, type identifiers and tool paths. A
 * changed raw value would make existing settings unreadable, so the strings are written out here
 * in full. Some checks work on lists given by the test, while others ask the machine itself and
 * depend on what is installed there.
 */
#include "platform/UTType.h"
#include "settings/AppTheme.h"
#include "settings/ConversionOptions.h"
#include "settings/FlattenOptions.h"
#include "settings/SettingEnums.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every case's raw value in declaration order, and a few strings that must construct nothing.
template <typename E> void checkEnum(const QStringList& raws, const QStringList& rejected) {
    // A failed QCOMPARE returns from this helper alone, so the caller still goes on to the next
    // enum. It also means that a wrong case count stops here, before the loop can index past the
    // end of cases.
    const auto cases = allCases<E>();
    QCOMPARE(int(cases.size()), raws.size());
    for (int i = 0; i < raws.size(); ++i) {
        // Checks both directions, case to string and string to case, at the same index, so
        // reordering the cases fails as well.
        QCOMPARE(rawValue(cases[std::size_t(i)]), raws[i]);
        QCOMPARE(enumFromRaw<E>(raws[i]), std::optional<E>(cases[std::size_t(i)]));
    }
    for (const QString& s : rejected)
        QVERIFY2(!enumFromRaw<E>(s).has_value(), qPrintable(s));
}

} // namespace

class TestSettingEnums : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Matching is exact: letter case, leading spaces and the empty string are not forgiven.
    void rawValues() {
        checkEnum<DragMode>({"copy", "move"}, {"Copy", " copy", ""});
        checkEnum<ShelfLayout>({"list", "grid"}, {"Grid"});
        checkEnum<ShelfSize>({"compact", "large"}, {"Large"});
        // The stored string can differ from the case's name: sevenZip is stored as "7z", and its
        // own name is refused.
        checkEnum<ArchiveFormat>({"zip", "7z", "tarGz"},
                                 {"sevenZip", "7Z", " 7z", ".tar.gz", "targz", "tar.gz"});
        checkEnum<CompressionLevel>({"fast", "normal", "max"}, {"Normal"});
        checkEnum<GlobalShortcut>({"none", "optionSpace", "optionD", "ctrlOptionD"}, {"OptionD"});
        checkEnum<ShelfHotkeySlot>(
            {"none", "ctrl1", "ctrl2", "ctrl3", "ctrl4", "ctrl5", "ctrl6", "ctrl7", "ctrl8", "ctrl9"},
            {"ctrl10", "Ctrl1", "", "ctrl0"});
        checkEnum<AppTheme>({"system", "light", "dark", "onyx", "retro"}, {"Onyx", "Dark", "sepia"});
        checkEnum<FlattenDuplicateMode>({"overwriteNewest", "keepForReview"}, {"OverwriteNewest"});
        checkEnum<FlattenOperation>({"copy", "move"}, {"Move"});
        checkEnum<ConversionOutputMode>({"flatFolder", "mirrorTree", "overwrite"}, {"FlatFolder"});
        checkEnum<AudioOutputFormat>({"wav", "aiff", "mp3", "m4a"}, {"MP3"});
        checkEnum<AudioSampleRate>({"original", "44100", "48000", "88200", "96000", "192000"},
                                   {"r44100", "44.1k"});
        checkEnum<AudioBitDepth>({"original", "16", "24", "32f"}, {"32", "b32f"});
        checkEnum<AudioChannels>({"original", "1", "2"}, {"stereo", "mono"});
        checkEnum<VideoOutputFormat>({"prores", "h264", "h265"}, {"H264"});
        checkEnum<ProResProfile>({"0", "1", "2", "3", "4", "5"}, {"6", "p422hq"});
        // The fractional rates are stored as exact ratios, 24000/1001 being about 23.976 and
        // 30000/1001 about 29.97. The rounded decimals are refused.
        checkEnum<VideoFrameRate>({"original", "24000/1001", "24", "25", "30000/1001", "30", "60"},
                                  {"23.976", "23976/1000", "29.97"});
        checkEnum<VideoResolution>({"original", "3840:2160", "1920:1080", "1280:720"}, {"4k", "1920x1080"});
        checkEnum<VideoQualityCRF>({"18", "21", "23", "28"}, {"high"});
        checkEnum<ImageOutputFormat>(
            {"public.png", "public.jpeg", "org.webmproject.webp", "public.heic", "public.tiff"},
            {"webp", "public.webp", "png"});
        // "1:1" and "9:16" are refused by the plain lookup, but imageDimensionsFromStoredValue
        // accepts them.
        checkEnum<ImageDimensionsPreset>({"original", "square", "3:2", "4:3", "5:4", "16:9"},
                                         {"9:16", "1:1"});
    }

    // This lookup is wider than enumFromRaw. It also takes "1:1" for square, a ratio turned on its
    // side, and three pixel sizes that reduce to 16:9, such as 1920:1080 with 1920 / 120 = 16 and
    // 1080 / 120 = 9. It does not round or trim: "16:10" and " 16:9" give nothing.
    void dimensionsFromStoredValue_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("preset"); // -1: none
        using P = ImageDimensionsPreset;
        // Cases are held as int so that -1 can stand for no result in the same column.
        const QList<std::pair<const char*, int>> rows{
            {"original", int(P::original)},
            {"square", int(P::square)},
            {"1:1", int(P::square)},
            {"3:2", int(P::threeByTwo)},
            {"2:3", int(P::threeByTwo)},
            {"4:3", int(P::fourByThree)},
            {"3:4", int(P::fourByThree)},
            {"5:4", int(P::fiveByFour)},
            {"4:5", int(P::fiveByFour)},
            {"16:9", int(P::sixteenByNine)},
            {"9:16", int(P::sixteenByNine)},
            {"3840:2160", int(P::sixteenByNine)},
            {"1920:1080", int(P::sixteenByNine)},
            {"1280:720", int(P::sixteenByNine)},
            {"Square", -1},
            {"", -1},
            {"16:10", -1},
            {" 16:9", -1},
        };
        // The empty string gets a row name of its own, since a blank one could not be told apart
        // in the test output.
        for (const auto& [text, preset] : rows)
            QTest::newRow(text[0] ? text : "empty") << QString::fromUtf8(text) << preset;
    }

    void dimensionsFromStoredValue() {
        QFETCH(QString, stored);
        QFETCH(int, preset);
        const auto result = imageDimensionsFromStoredValue(stored);
        // The presence of a value is compared first, so a row with -1 passes only when nothing was
        // found.
        QCOMPARE(result.has_value(), preset >= 0);
        if (result)
            QCOMPARE(int(*result), preset);
    }

    void availableImageFormats_data() {
        QTest::addColumn<std::optional<QStringList>>("writable");
        QTest::addColumn<QList<ImageOutputFormat>>("expected");
        using F = ImageOutputFormat;
        QTest::newRow("no webp, no heic")
            << std::optional<QStringList>(QStringList{"public.png", "public.jpeg", "public.tiff"})
            << QList<F>{F::png, F::jpeg, F::tiff};
        // When none of the five formats is in the list, the result is PNG, JPEG and TIFF and not
        // an empty choice. This is a fallback and not a fixed minimum: the "case order" row lacks
        // public.jpeg and gets no JPEG.
        QTest::newRow("none of the five") << std::optional<QStringList>(QStringList{"com.microsoft.bmp"})
                                          << QList<F>{F::png, F::jpeg, F::tiff};
        // An empty optional means that the list could not be read, which differs from a list
        // without matches: all five formats are then offered.
        QTest::newRow("list unreadable")
            << std::optional<QStringList>() << QList<F>{F::png, F::jpeg, F::webp, F::heic, F::tiff};
        // The result follows the declaration order of the enum, not the order of the list passed
        // in.
        QTest::newRow("case order") << std::optional<QStringList>(
                                           QStringList{"public.tiff", "org.webmproject.webp", "public.png"})
                                    << QList<F>{F::png, F::webp, F::tiff};
    }

    void availableImageFormats() {
        QFETCH(std::optional<QStringList>, writable);
        QFETCH(QList<ImageOutputFormat>, expected);
        // The leading :: is needed because the slot of the same name hides the function inside
        // this class.
        QCOMPARE(::availableImageFormats(writable), expected);
    }

    // Qt writes PNG, JPEG, TIFF and WebP here, and libheif encodes HEIC.
    void thisSystemWritesEveryFormat() {
        const auto writable = writableImageTypeIdentifiers();
        // Must come before the loop, which dereferences the optional.
        QVERIFY(writable.has_value());
        for (const char* id :
             {"public.png", "public.jpeg", "public.tiff", "org.webmproject.webp", "public.heic"})
            QVERIFY2(writable->contains(QLatin1String(id)), id);
        QCOMPARE(::availableImageFormats().size(), 5);
    }

    // An unknown identifier or MIME type gives an empty string, not a guess. The preferred
    // extension for JPEG is "jpeg", not "jpg".
    void typeIdentifiers() {
        QCOMPARE(UTType::mimeType("public.jpeg"), QStringLiteral("image/jpeg"));
        QCOMPARE(UTType::preferredExtension("public.jpeg"), QStringLiteral("jpeg"));
        QCOMPARE(UTType::preferredExtension("org.webmproject.webp"), QStringLiteral("webp"));
        QCOMPARE(UTType::identifierForMimeType("image/png"), QStringLiteral("public.png"));
        QCOMPARE(UTType::identifierForMimeType("audio/wav"), QStringLiteral("com.microsoft.waveform-audio"));
        QVERIFY(UTType::mimeType("public.unknown").isEmpty());
        QVERIFY(UTType::identifierForMimeType("image/x-portable-bitmap").isEmpty());
    }

    void fixedToolPaths() {
        QCOMPARE(archiveToolPath(ArchiveFormat::zip), std::optional<QString>("/usr/bin/zip"));
        QCOMPARE(archiveToolPath(ArchiveFormat::tarGz), std::optional<QString>("/usr/bin/tar"));
        // Debian's 7zip package is installed on every machine of this project.
        QCOMPARE(archiveToolPath(ArchiveFormat::sevenZip), std::optional<QString>("/usr/bin/7zz"));
    }

    // The given folder comes first, and within each system folder 7zz goes before 7z. The list is
    // built without looking at the disk, so paths that do not exist stay in it.
    void sevenZipSearchOrder() {
        QCOMPARE(
            sevenZipCandidates("/opt/brimvale/libexec"),
            (QStringList{"/opt/brimvale/libexec/7zz", "/usr/bin/7zz", "/usr/bin/7z", "/usr/local/bin/7zz",
                         "/usr/local/bin/7z", "/opt/homebrew/bin/7zz", "/opt/homebrew/bin/7z"}));
    }

    void onlyExecutableFilesCount() {
        QTemporaryDir dir;
        // Sits in a folder of its own under the name 7zz, so that sevenZipCandidates for that
        // folder yields exactly this path first.
        const QString own = dir.filePath("own/7zz");
        const QString plain = dir.filePath("plain");
        const QString folder = dir.filePath("folder");
        const QString tool = dir.filePath("tool");
        QVERIFY(QDir().mkpath(dir.filePath("own")));
        // A directory normally carries execute permission too, so a test of that bit alone would
        // accept it; only a regular file may count.
        QVERIFY(QDir().mkpath(folder));
        // Opening for writing creates each file empty and without execute permission. The contents
        // do not matter, as the files are never run.
        for (const QString& p : {own, plain, tool}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::ExeOwner));
        const QString missing = dir.filePath("missing");
        // The three unusable paths stand in front, so each has to be skipped before tool is
        // reached.
        QCOMPARE(firstExecutable({missing, plain, folder, tool}), std::optional<QString>(tool));
        QCOMPARE(firstExecutable({missing, plain, folder}), std::nullopt);
        // The program's own copy wins over the system's.
        QCOMPARE(firstExecutable(sevenZipCandidates(dir.filePath("own"))), std::optional<QString>(own));
    }
};

QTEST_GUILESS_MAIN(TestSettingEnums)
#include "tst_settingenums.moc"
