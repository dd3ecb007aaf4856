// The shelf window's click selection, select-all and the multi-drag list, and the byte counts the rows
// show.
#include "shelf/ByteCountText.h"
#include "shelf/ShelfSelection.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The files exist only as URLs, nothing is written under /tmp. The ids are random, so a file can
// be matched only against the list it came from, not against a second call with the same count.
QList<ShelfFile> makeFiles(int count) {
    QList<ShelfFile> files;
    for (int i = 0; i < count; ++i)
        files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/f%1").arg(i)),
                               std::nullopt, std::nullopt});
    return files;
}

// Taps given as file numbers, a negative number for a Shift-click on that file (1-based).
using Taps = QList<int>;
} // namespace

// Each test builds its own ShelfSelection and hands in the file list with each call, so no state
// passes from one test to the next.
class TestShelfSelection final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // File numbers start at 1 because the sign carries the Shift key, and 0 has no sign.
    void taps_data() {
        QTest::addColumn<Taps>("taps");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("lastTapped");
        QTest::newRow("a click adds") << Taps{2} << QList<int>{2} << 2;
        // Deselecting still moves the anchor: nothing is selected, yet file 2 counts as last
        // tapped.
        QTest::newRow("a second click takes it out") << Taps{2, 2} << QList<int>{} << 2;
        QTest::newRow("clicks never clear the others") << Taps{1, 3, 5} << QList<int>{1, 3, 5} << 5;
        QTest::newRow("shift without an earlier click toggles") << Taps{-4} << QList<int>{4} << 4;
        QTest::newRow("shift range downwards") << Taps{2, -5} << QList<int>{2, 3, 4, 5} << 5;
        QTest::newRow("shift range upwards") << Taps{5, -2} << QList<int>{2, 3, 4, 5} << 2;
        QTest::newRow("shift keeps earlier selection") << Taps{6, 2, -3} << QList<int>{2, 3, 6} << 3;
        // Tap 2 selects 2, Shift-4 adds 3 and 4, tap 3 takes 3 out and becomes the anchor, and the
        // last Shift-4 adds 3 to 4 again. File 4 was already selected and stays so.
        QTest::newRow("shift never deselects") << Taps{2, -4, 3, -4} << QList<int>{2, 3, 4} << 4;
        QTest::newRow("shift onto the anchor itself") << Taps{3, -3} << QList<int>{3} << 3;
        QTest::newRow("shift from a deselected anchor") << Taps{2, 2, -4} << QList<int>{2, 3, 4} << 4;
    }
    void taps() {
        QFETCH(Taps, taps);
        QFETCH(QList<int>, selected);
        QFETCH(int, lastTapped);
        const QList<ShelfFile> files = makeFiles(6);
        ShelfSelection selection;
        QSignalSpy changed(&selection, &ShelfSelection::changed);
        // A tap of -5 becomes index 4 with Shift held.
        for (int tap : taps)
            selection.handleFileTap(files[std::abs(tap) - 1].id, files, tap < 0);
        QSet<QUuid> expected;
        for (int n : selected)
            expected.insert(files[n - 1].id);
        QCOMPARE(selection.selectedIDs(), expected);
        QCOMPARE(selection.lastTappedID(), files[lastTapped - 1].id);
        // One signal is expected per tap, even for {3, -3}, where the second tap changes neither
        // the selection nor the anchor.
        QCOMPARE(changed.size(), taps.size());
    }

    void shiftAfterTheLastClickedFileLeftTogglesOnly() {
        QList<ShelfFile> files = makeFiles(5);
        ShelfSelection selection;
        selection.handleFileTap(files[1].id, files, false);
        // The file leaves the list before the selection is told, so files[3] below is the one that
        // was fifth.
        const QUuid gone = files.takeAt(1).id;
        selection.forget({gone});
        QVERIFY(!selection.lastTappedID());
        selection.handleFileTap(files[3].id, files, true);
        QCOMPARE(selection.selectedIDs(), QSet<QUuid>{files[3].id});
        // Still remembered but no longer on the shelf: the same.
        selection.setLastTappedID(QUuid::createUuid());
        // The anchor is an id that is not in the list, so there is no range to build. The tap adds
        // file 0 and leaves the earlier selection alone.
        selection.handleFileTap(files[0].id, files, true);
        QCOMPARE(selection.selectedIDs(), (QSet<QUuid>{files[0].id, files[3].id}));
    }

    void selectAll() {
        const QList<ShelfFile> files = makeFiles(4);
        ShelfSelection selection;
        selection.handleFileTap(files[1].id, files, false);
        // An empty list is no request to clear: selection and anchor both stay.
        selection.selectAll({});
        QCOMPARE(selection.selectedIDs(), QSet<QUuid>{files[1].id});
        QCOMPARE(selection.lastTappedID(), files[1].id);
        selection.selectAll(files);
        QCOMPARE(selection.selectedIDs().size(), 4);
        QCOMPARE(selection.lastTappedID(), files[3].id);
    }

    void multiDragFilesInShelfOrder() {
        const QList<ShelfFile> files = makeFiles(5);
        ShelfSelection selection;
        selection.handleFileTap(files[3].id, files, false);
        // One selected file is no multi-drag, so there is no list at all rather than a list of
        // one.
        QVERIFY(!selection.multiDragFiles(files));
        selection.handleFileTap(files[0].id, files, false);
        selection.handleFileTap(files[2].id, files, false);
        // The taps came in the order 3, 0, 2, but the drag list follows the shelf.
        QCOMPARE(*selection.multiDragFiles(files), (QList<ShelfFile>{files[0], files[2], files[3]}));
        // Two of three go, which drops the selection below the multi-drag minimum. The last tapped
        // file, files[2], is among them, so the anchor is cleared too.
        selection.forget({files[0].id, files[2].id});
        QVERIFY(!selection.multiDragFiles(files));
        QVERIFY(!selection.lastTappedID());
        QCOMPARE(selection.selectedIDs(), QSet<QUuid>{files[3].id});
    }

    void byteCounts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(532) << "532 bytes";
        QTest::newRow("kilobytes, whole") << qint64(12'345) << "12 KB";
        // Units are powers of 1000. As kilobytes this would round to 1000 KB, so the text moves up
        // to the next unit.
        QTest::newRow("up into megabytes") << qint64(999'999) << "1 MB";
        QTest::newRow("megabytes, one decimal") << qint64(1'234'567) << "1.2 MB";
        QTest::newRow("no trailing zero") << qint64(5'000'000) << "5 MB";
        QTest::newRow("gigabytes, two decimals") << qint64(3'456'789'012) << "3.46 GB";
    }
    void byteCounts() {
        QFETCH(qint64, bytes);
        QTEST(ByteCountText::fileStyle(bytes), "text");
    }
};

QTEST_GUILESS_MAIN(TestShelfSelection)
#include "tst_shelfselection.moc"
