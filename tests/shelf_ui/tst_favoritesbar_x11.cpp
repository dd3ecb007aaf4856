// The real program on an X display: a shelf with two archive favourites, each saved to its own folder.
// Two quick clicks run the first and queue the second, whose button turns orange while it waits; then
// both archives appear, each holding exactly the shelf's files.
#include "FavoriteCapsules.h"
#include "KeptPicture.h"
#include "ProgramEnd.h"
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include "model/ArchivePreset.h"
#include "model/PresetStore.h"
#include "model/Shelf.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
using FavoriteCapsules::Capsules;
using FavoriteCapsules::findCapsules;
using FavoriteCapsules::isWaitingCapsule;
using FavoriteCapsules::screenAt;
using X11Probe::run;

// The same id goes into the stored shelf, its storage folder and the window role that
// shelfWindow() looks for. Changing it in one place alone would leave the test waiting for a
// window that never matches.
const QUuid shelfID = QUuid::fromString(QStringLiteral("{6B2E9D41-0C7A-4F3B-8E25-9A1D3C4B5E6F}"));

// Gives the shelf window's id as decimal text, or an empty string, which callers poll on. The role
// carries the id without braces and in capitals, and toUpper() is needed because QUuid prints
// lower-case hex digits.
QString shelfWindow() {
    return X11Probe::visibleWindowWithRole(QStringLiteral("brimvale-shelf-") +
                                           shelfID.toString(QUuid::WithoutBraces).toUpper());
}

// The names in an archive, as unzip lists them.
QStringList zipEntries(const QString& path) {
    // With -Z1, unzip prints bare entry names, one to a line, so splitting at line ends is enough.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    // A failed or slow unzip gives an empty list instead of a test failure. An archive that is
    // still being written therefore just compares unequal, and the caller's retry goes on.
    if (!unzip.waitForFinished(10'000) || unzip.exitCode() != 0)
        return {};
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorted so that the order in which the archiver added the files does not matter.
    names.sort();
    return names;
}

// Plain files whose names end in .zip, without their folder. A missing or empty folder gives an
// empty list, so callers check the size before using first().
QStringList zipsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files);
}
} // namespace

// Prepares stored settings and one stored shelf in initTestCase(), then the only test slot starts
// the program on them, finds the favourites' capsules in a screenshot, clicks them and judges the
// outcome from pixels and from the two output folders.
class TestFavoritesBarX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_outA, m_outB;
    // Kept in sorted order because zipEntries() sorts what it reads and the two lists are compared
    // element by element. The name big.bin also selects the large content in initTestCase().
    QStringList m_names{QStringLiteral("big.bin"), QStringLiteral("notes.txt"), QStringLiteral("plan.txt")};

private Q_SLOTS:
    void initTestCase() {
        // Looked for first because a missing unzip would otherwise show up much later, as empty
        // lists from zipEntries() until a time-out.
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QFAIL("xdotool or unzip is missing (scripts/setup installs it)");
        QVERIFY(m_dir.isValid());
        m_outA = m_dir.filePath(QStringLiteral("out A"));
        m_outB = m_dir.filePath(QStringLiteral("out B"));
        QVERIFY(QDir().mkpath(m_outA) && QDir().mkpath(m_outB));

        // Two zip presets in the stored settings.
        QJsonArray presets;
        // Filled in the order of the names, so index 0 is Quick and index 1 is Backup; the
        // favourites below pick their preset by that index.
        QList<QUuid> presetIDs;
        for (const QString& name : {QStringLiteral("Quick"), QStringLiteral("Backup")}) {
            ArchivePreset preset;
            preset.id = QUuid::createUuid();
            preset.name = name;
            preset.format = QStringLiteral("zip");
            preset.compressionLevel = QStringLiteral("normal");
            presets.append(preset.toJson());
            presetIDs << preset.id;
        }
        const QByteArray list = QJsonDocument(presets).toJson(QJsonDocument::Compact);
        // The preset list goes in as bytes, not as nested JSON: its compact JSON is base64-encoded
        // and wrapped in an object under "$data".
        const QJsonObject defaults{
            {QStringLiteral("hasSeenTutorial"), true},
            {PresetStore::archiveKey(),
             QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(list.toBase64())}}}};
        RunningBrimvale::writeDefaults(QJsonDocument(defaults).toJson());

        // Files long enough to zip that a second click comes while the first archive is made.
        Shelf shelf;
        shelf.id = shelfID;
        shelf.name = QStringLiteral("Desk");
        shelf.colorData = ShelfColorData{0.5, 0.5, 0.5, 1};
        shelf.icon = QStringLiteral("tray");
        shelf.folderURL = QUrl::fromLocalFile(Shelf::storageFolderPath(shelfID) + u'/');
        for (const QString& name : m_names) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (name == u"big.bin") {
                // Left uninitialised because fillRange() overwrites it whole: 1 << 20 is 1,048,576
                // bytes, exactly 262,144 quint32 values with no remainder.
                QByteArray chunk(1 << 20, Qt::Uninitialized);
                // 32 rounds of 1 MiB make a 32 MiB file. Random bytes hardly compress, so the
                // archiver has real work to do for the whole length.
                for (int i = 0; i < 32; ++i) {
                    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                                          chunk.size() / 4);
                    QCOMPARE(file.write(chunk), chunk.size());
                }
            } else {
                file.write("some words\n");
            }
            ShelfFile entry;
            entry.id = QUuid::createUuid();
            entry.url = QUrl::fromLocalFile(file.fileName());
            shelf.files.append(entry);
        }
        const QStringList outs{m_outA, m_outB};
        // Pairs Quick with "out A" and Backup with "out B", so the folder an archive lands in
        // tells which favourite made it. The capsules are later clicked in this same order.
        for (int i = 0; i < 2; ++i) {
            ShelfFavoriteAction favorite;
            favorite.id = QUuid::createUuid();
            favorite.tool = ShelfFavoriteToolKind::archive;
            favorite.presetID = presetIDs[i];
            favorite.presetName = i == 0 ? QStringLiteral("Quick") : QStringLiteral("Backup");
            favorite.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
            favorite.destination = ShelfFavoriteDestination{outs[i], std::nullopt};
            shelf.favorites.append(favorite);
        }
        // toJson() can come back without a value, so the result is checked before it is
        // dereferenced.
        const std::optional<QJsonObject> stored = shelf.toJson();
        QVERIFY(stored);
        RunningBrimvale::writeOpenShelf(*stored, shelfID);
    }

    void secondClickWaitsThenRuns() {
        QProcess brimvale;
        brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A failed check returns from the slot at once and skips the terminate() at the end, so
        // the process is handed over here, before it starts.
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(brimvale.waitForStarted());

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = shelfWindow()).isEmpty(), 20'000);
        // Both are refreshed inside the polled condition: its comma operators read the geometry,
        // then search a new screenshot of that area, then test the count. On success the two
        // therefore belong to the same round.
        QRect frame;
        Capsules capsules;
        // Placed, drawn, and showing both favourites.
        QTRY_VERIFY_WITH_TIMEOUT((frame = X11Probe::clientGeometry(window.toULongLong()),
                                  capsules = findCapsules(screenAt(frame)), capsules.spans.size() == 2),
                                 10'000);
        // Capsule positions count from the screenshot's corner, while xdotool wants screen
        // positions, so the frame's corner is added. With the frame at x 300 and a span from 10 to
        // 50, the click lands at 300 + 30 = 330.
        const int y = frame.y() + capsules.top + 8;
        const QPoint a(frame.x() + (capsules.spans[0].first + capsules.spans[0].second) / 2, y);
        const QPoint b(frame.x() + (capsules.spans[1].first + capsules.spans[1].second) / 2, y);
        // Both clicks go in one xdotool command, so no process start comes between them and the
        // second falls while the first archive is being made. The pointer is finally parked at (5,
        // 5), so it does not rest on the second button.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(a.x()), QString::number(a.y()),
             QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number(b.x()), QString::number(b.y()), QStringLiteral("click"), QStringLiteral("1"),
             QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});

        // The second waits: its capsule's padding, left of the symbol, turns orange.
        const QPoint padding(capsules.spans[1].first + 2, capsules.top + 8);
        // Declared outside the condition so that the picture saved below is the very one that
        // passed the colour check. The padding point has no frame offset because it indexes into
        // this picture.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenAt(frame), isWaitingCapsule(shot.pixelColor(padding))), 3'000);
        // An orange button alone would not prove that the second action is held back; its folder
        // must still be empty too.
        QVERIFY2(zipsIn(m_outB).isEmpty(), qPrintable(zipsIn(m_outB).join(u',')));
        QVERIFY(KeptPicture::keep(shot, QStringLiteral("favoritesbar-x11-waiting.png")));

        // The first archive, then the second, each with exactly the shelf's files.
        QTRY_COMPARE_WITH_TIMEOUT(zipsIn(m_outA).size(), 1, 60'000);
        // Retried because the file can show up under its name before it is complete.
        QTRY_COMPARE_WITH_TIMEOUT(zipEntries(m_outA + u'/' + zipsIn(m_outA).first()), m_names, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(zipsIn(m_outB).size(), 1, 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(zipEntries(m_outB + u'/' + zipsIn(m_outB).first()), m_names, 10'000);
        // The archive takes the shelf's name, "Desk", and not the preset's.
        QCOMPARE(zipsIn(m_outA).first(), QStringLiteral("Desk.zip"));

        brimvale.terminate();
        // terminate() only asks the process to stop, so its end is checked separately, with 20
        // seconds allowed.
        QVERIFY(RunningBrimvale::ended(brimvale, 20'000));
    }
};

QTEST_MAIN(TestFavoritesBarX11)
#include "tst_favoritesbar_x11.moc"
