// The real program on an X display quits while a long video conversion runs: it is gone within moments,
// leaves no scratch folder and no output, and the source is as it was.
#include "FavoriteCapsules.h"
#include "ProgramEnd.h"
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include "model/ConversionPreset.h"
#include "model/PresetStore.h"
#include "model/Shelf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Prepares a source video, a conversion preset and a shelf whose one favorite converts into a
// known folder, then drives the program from outside. The test finds the favorite's capsule on the
// screen, clicks it, and waits for bytes in the scratch folder before it sends SIGTERM. That wait
// gives the later checks their meaning, since empty folders would prove nothing if no conversion
// had begun. The stored defaults and shelf must be written before the program starts.
const QUuid shelfID = QUuid::fromString(QStringLiteral("{3F0C2A9E-7B41-4D86-9C15-2E8A6B0D4F73}"));

// How long the program may take from SIGTERM to its end: about half a second in the sanitizer build, where
// waiting for the conversion would take minutes; the rest is room for a busy machine.
constexpr qint64 quitLimitMs = 6000;

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/BrimvaleApp");
}

// The scratch folders of running conversions and how many bytes their files hold so far.
qint64 scratchBytes() {
    qint64 bytes = 0;
    const QDir root(dataFolder() + QStringLiteral("/ConversionTemp"));
    // A root that does not exist yet lists nothing, so the sum is 0 and the caller can poll before
    // the first job makes its folder.
    for (const QString& job : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(root.filePath(job));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden))
            bytes += file.size();
    }
    return bytes;
}

// Hashes the file's content in chunks rather than loading it whole. A file that can't be opened
// gives an empty array, which no real SHA-256 result (32 bytes) can equal.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

class TestQuitDuringConversionX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source, m_out;
    QByteArray m_sourceDigest;

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QFAIL("xdotool or ffmpeg is missing (scripts/setup installs it)");
        QVERIFY(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("long clip.mp4"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(m_out));

        // A minute of moving 720p picture with sound: many seconds of encoding.
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both inputs are generated, so no sample file is needed: 60 seconds at 30 frames make
        // 1800 pictures. The ultrafast setting keeps this preparation short.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=60",
                      "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset",
                      "ultrafast", "-c:a", "aac", "-shortest", m_source});
        QVERIFY(ffmpeg.waitForFinished(120'000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        m_sourceDigest = digest(m_source);
        // Without this, a source unreadable both now and at the end would compare equal, empty
        // against empty.
        QVERIFY(!m_sourceDigest.isEmpty());

        ConversionPreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Clips");
        preset.audioFormat = QStringLiteral("wav");
        preset.videoFormat = QStringLiteral("h264");
        preset.outputMode = QStringLiteral("flatFolder");
        // The preset list goes into the defaults as compact JSON in base64, wrapped in an object
        // under "$data", because the defaults are themselves JSON.
        const QByteArray list = QJsonDocument(QJsonArray{preset.toJson()}).toJson(QJsonDocument::Compact);
        const QJsonObject defaults{
            {QStringLiteral("hasSeenTutorial"), true},
            {PresetStore::convKey(),
             QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(list.toBase64())}}}};
        RunningBrimvale::writeDefaults(QJsonDocument(defaults).toJson());

        Shelf shelf;
        shelf.id = shelfID;
        shelf.name = QStringLiteral("Clips");
        shelf.colorData = ShelfColorData{0.5, 0.5, 0.5, 1};
        shelf.icon = QStringLiteral("tray");
        shelf.folderURL = QUrl::fromLocalFile(Shelf::storageFolderPath(shelfID) + u'/');
        ShelfFile clip;
        clip.id = QUuid::createUuid();
        // The clip is listed at its place in the temporary folder, outside the shelf's own storage
        // folder, so the digest taken above is of the very file being converted.
        clip.url = QUrl::fromLocalFile(m_source);
        shelf.files.append(clip);
        ShelfFavoriteAction favorite;
        favorite.id = QUuid::createUuid();
        favorite.tool = ShelfFavoriteToolKind::convert;
        // Must be the id of the preset written to the defaults above; it ties the favorite to that
        // preset.
        favorite.presetID = preset.id;
        favorite.presetName = preset.name;
        favorite.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
        // A fixed destination lets the test look for leftover output in one known folder.
        favorite.destination = ShelfFavoriteDestination{m_out, std::nullopt};
        shelf.favorites.append(favorite);
        const std::optional<QJsonObject> stored = shelf.toJson();
        QVERIFY(stored);
        RunningBrimvale::writeOpenShelf(*stored, shelfID);
    }

    void quitStopsTheConversionAtOnce() {
        QProcess brimvale;
        brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(brimvale.waitForStarted());

        const QString role =
            QStringLiteral("brimvale-shelf-") + shelfID.toString(QUuid::WithoutBraces).toUpper();
        QString window;
        // The assignment sits inside the condition because the macro evaluates it again on each
        // poll; the window that ends the wait is the one kept.
        QTRY_VERIFY_WITH_TIMEOUT(!(window = X11Probe::visibleWindowWithRole(role)).isEmpty(), 20'000);
        QRect frame;
        FavoriteCapsules::Capsules capsules;
        // Each poll reads the window's place afresh and then searches that part of the screen, so
        // frame and capsules belong together when the wait ends. The outer parentheses keep the
        // commas from splitting the macro's arguments. One span is expected because the shelf has
        // one favorite.
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = X11Probe::clientGeometry(window.toULongLong()),
             capsules = FavoriteCapsules::findCapsules(FavoriteCapsules::screenAt(frame)),
             capsules.spans.size() == 1),
            10'000);
        // Spans and top are relative to the window, so its corner is added. With the window at x
        // 100 and a span from 20 to 80, the click lands at x 150, the middle of the capsule, 8
        // pixels below its top.
        const QPoint tap(frame.x() + (capsules.spans[0].first + capsules.spans[0].second) / 2,
                         frame.y() + capsules.top + 8);
        X11Probe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(tap.x()), QString::number(tap.y()),
                       QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                       QStringLiteral("5"), QStringLiteral("5")});

        // The encoder is at work: its output grows in the scratch folder.
        QTRY_VERIFY_WITH_TIMEOUT(scratchBytes() > 0, 30'000);

        // Started before the signal and read after the wait, so the time covers the whole
        // shutdown.
        QElapsedTimer quitting;
        quitting.start();
        brimvale.terminate();
        QVERIFY(RunningBrimvale::ended(brimvale));
        const qint64 took = quitting.elapsed();
        // A process killed by an unhandled SIGTERM would count as a crash exit; a normal exit with
        // code 0 shows that the program handled the signal.
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimvale.exitCode(), 0);
        QVERIFY2(took < quitLimitMs, qPrintable(QStringLiteral("%1 ms").arg(took)));

        // Hidden entries count too, so a leftover under a dot name also fails the test. The
        // scratch root itself may remain, and a missing one also lists as empty.
        QCOMPARE(QDir(dataFolder() + QStringLiteral("/ConversionTemp"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
        QCOMPARE(QDir(m_out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
        QCOMPARE(digest(m_source), m_sourceDigest);
    }
};

QTEST_MAIN(TestQuitDuringConversionX11)
#include "tst_quitduringconversion_x11.moc"
