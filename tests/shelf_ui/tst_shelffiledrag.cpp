// Dragging shelf files out: what the drag offers, and how it ends, with the destination's report put in
// place of a real drop (the x11 tests drop for real). The Trash waits on the manual clock.
#include "model/ShelfFile.h"
#include "platform/Bookmark.h"
#include "platform/Scheduler.h"
#include "shelf_ui/ShelfFileDrag.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <memory>

// Puts files from a temporary folder through ShelfFileDrag and checks what the drag carries and
// what becomes of the originals afterwards. Some tests run a whole drag with an executor that only
// returns a drop action; others capture a Session themselves and hand it to the move handling.
// Either way the callbacks write to m_heard and m_moved, and the tests compare these with the
// temporary folder and the Trash folder. The manual scheduler has to be in place before a drag
// starts, and pending work has to be settled before the folder and the scheduler go.
Q_DECLARE_METATYPE(DragMode)

namespace {
// The Trash under the user's data location, with the items in files/ and one .trashinfo for each
// in info/. init() removes this folder whole, so whatever the data location resolves to is what
// gets emptied.
QString trashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}
} // namespace

class TestShelfFileDrag final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    // Owns the folder on disk: resetting it deletes the test's files, so cleanup() does that only
    // after background work is done.
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget m_source;

    // What the callbacks heard, in order.
    QStringList m_heard;
    // Overwritten by each report, not added to; how often a move was reported can only be read
    // from m_heard.
    QList<ShelfFile> m_moved;

    // Writes and closes the file before making the bookmark, so the bookmark is taken of a file
    // that exists. Tests that rename the file later depend on this order: the ShelfFile keeps the
    // old URL, and only the bookmark can lead to the new place.
    ShelfFile makeFile(const QString& name) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("content");
        file.close();
        return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt,
                         Bookmark::create(path)};
    }

    // The order is positional: start, completed move, end. Each function captures this and may be
    // called after the drag call has returned, which is why cleanup() settles before it takes the
    // fixture apart.
    ShelfFileDragCallbacks callbacks() {
        return {[this] { m_heard << QStringLiteral("started"); },
                [this](const QList<ShelfFile>& files) {
                    m_heard << QStringLiteral("moveCompleted");
                    m_moved = files;
                },
                [this] { m_heard << QStringLiteral("ended"); }};
    }

    // A drag whose destination reports `performed`, with `atEnd` held when it ends.
    void dragOut(const QList<ShelfFile>& files, DragMode mode, Qt::DropAction performed,
                 Qt::KeyboardModifiers atEnd = {}) {
        // The result is returned as given, without a look at the offered actions. No drag loop
        // runs, so start() comes back without any pointer input.
        ShelfFileDrag::setExecutor(
            [performed](QDrag&, Qt::DropActions, Qt::DropAction) { return performed; });
        // Captured by value because the query stays installed after this function returns, until
        // cleanup() removes it.
        ShelfFileDrag::setModifierQuery([atEnd] { return atEnd; });
        ShelfFileDrag::start(&m_source, files, mode, callbacks());
    }

    // Waiting for the pool finishes the workers but does not deliver what they posted to this
    // thread, and a delivered event may start another worker. Three rounds of both cover such a
    // chain.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // A missing folder gives an empty list, so this also works when nothing was ever trashed. QDir
    // sorts by name by default, which lets tests compare with a fixed list.
    static QStringList trashedNames() {
        return QDir(trashFolder() + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_heard.clear();
        m_moved.clear();
        // This set is shared by the whole process, so an ID left by one test would otherwise count
        // as dropped back in the next.
        redroppedShelfFileIDs().clear();
        QDir(trashFolder()).removeRecursively();
    }

    void cleanup() {
        // Late callbacks must run while the scheduler, the folder and the installed functions
        // still exist. The executor goes next, since one test's executor refers to its local
        // variables.
        settle();
        ShelfFileDrag::setExecutor({});
        ShelfFileDrag::setModifierQuery({});
        m_dir.reset();
        m_scheduler.reset();
    }

    void dragOffersFileURLsForTheMode_data() {
        QTest::addColumn<DragMode>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("supported");
        QTest::addColumn<int>("defaultAction");
        QTest::addColumn<QByteArray>("gnomeVerb");
        QTest::addColumn<int>("imageSide");

        // The image sides fit 30 plus 2 for each icon drawn: 32 for one file, 36 for three, and 38
        // for six because only four icons are shown.
        QTest::newRow("copy, one file")
            << DragMode::copy << 1 << int(Qt::CopyAction) << int(Qt::CopyAction) << QByteArray("copy") << 32;
        QTest::newRow("move, three files") << DragMode::move << 3 << int(Qt::CopyAction | Qt::MoveAction)
                                           << int(Qt::MoveAction) << QByteArray("cut") << 36;
        QTest::newRow("copy, six files: four icons")
            << DragMode::copy << 6 << int(Qt::CopyAction) << int(Qt::CopyAction) << QByteArray("copy") << 38;
    }

    void dragOffersFileURLsForTheMode() {
        QFETCH(DragMode, mode);
        QFETCH(int, count);
        QFETCH(int, supported);
        QFETCH(int, defaultAction);
        QFETCH(QByteArray, gnomeVerb);
        QFETCH(int, imageSide);
        QList<ShelfFile> files;
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            files << makeFile(QStringLiteral("file %1.txt").arg(i));
            urls << files.last().url;
        }
        // A file renamed after it was added is dragged where it is now.
        const QString renamed = m_dir->filePath(QStringLiteral("renamed.txt"));
        // The bookmark was made under the old name and the URL in the list is now stale, so the
        // drag can offer the new name only by resolving the bookmark.
        QVERIFY(QFile::rename(files[0].url.toLocalFile(), renamed));
        urls[0] = QUrl::fromLocalFile(renamed);
        redroppedShelfFileIDs().insert(QUuid::createUuid());

        // The checks sit inside the executor; without this flag the test would pass if start()
        // never called it.
        bool ran = false;
        ShelfFileDrag::setExecutor([&](QDrag& drag, Qt::DropActions actions, Qt::DropAction proposed) {
            ran = true;
            // Started before the drag runs; the earlier re-drop record is gone.
            [&] {
                // A failed QCOMPARE leaves with a plain return, which the executor cannot do
                // because it has to return an action. The inner lambda without a result makes the
                // macros usable here.
                QCOMPARE(m_heard, QStringList{QStringLiteral("started")});
                QVERIFY(redroppedShelfFileIDs().isEmpty());
                QCOMPARE(ShelfFileDrag::activeDragFileIDs().size(), count);
                QCOMPARE(int(actions), supported);
                QCOMPARE(int(proposed), defaultAction);
                QCOMPARE(drag.mimeData()->urls(), urls);
                // The verb comes first, then each URL after a newline, with none at the end:
                // "cut", then the renamed file, then ".../file%201.txt", where the space in the
                // name is percent-encoded.
                QByteArray gnome = gnomeVerb;
                for (const QUrl& url : urls)
                    gnome += '\n' + url.toEncoded();
                QCOMPARE(drag.mimeData()->data(QStringLiteral("x-special/gnome-copied-files")), gnome);
                QCOMPARE(drag.pixmap().deviceIndependentSize().toSize(), QSize(imageSide, imageSide));
            }();
            return Qt::IgnoreAction;
        });
        ShelfFileDrag::start(&m_source, files, mode, callbacks());
        QVERIFY(ran);
        QVERIFY(ShelfFileDrag::activeDragFileIDs().isEmpty());
        settle();
        QCOMPARE(m_heard, QStringList({QStringLiteral("started"), QStringLiteral("ended")}));
    }

    void endOfTheDrag_data() {
        QTest::addColumn<DragMode>("mode");
        QTest::addColumn<int>("performed");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("outcome"); // ended, movedByDestination, trashed

        // Alt held at the end swaps the mode. A copy with Alt counts as a move, and as the
        // destination only copied, the original is trashed; a move with Alt counts as a copy, so
        // the file stays on the shelf even though a move was reported.
        QTest::newRow("refused") << DragMode::move << int(Qt::IgnoreAction) << false << "ended";
        QTest::newRow("copy, copied") << DragMode::copy << int(Qt::CopyAction) << false << "ended";
        QTest::newRow("move, moved by destination")
            << DragMode::move << int(Qt::MoveAction) << false << "movedByDestination";
        QTest::newRow("move, copied") << DragMode::move << int(Qt::CopyAction) << false << "trashed";
        QTest::newRow("copy with alt, copied") << DragMode::copy << int(Qt::CopyAction) << true << "trashed";
        QTest::newRow("move with alt, moved") << DragMode::move << int(Qt::MoveAction) << true << "ended";
    }

    void endOfTheDrag() {
        QFETCH(DragMode, mode);
        QFETCH(int, performed);
        QFETCH(bool, alt);
        QFETCH(QString, outcome);
        const ShelfFile file = makeFile(QStringLiteral("a.txt"));
        const QString path = file.url.toLocalFile();
        dragOut({file}, mode, Qt::DropAction(performed), alt ? Qt::AltModifier : Qt::NoModifier);
        settle();

        if (outcome == QLatin1String("ended")) {
            QCOMPARE(m_heard, QStringList({QStringLiteral("started"), QStringLiteral("ended")}));
        } else if (outcome == QLatin1String("movedByDestination")) {
            QCOMPARE(m_heard, QStringList({QStringLiteral("started"), QStringLiteral("moveCompleted")}));
            QCOMPARE(m_moved, QList<ShelfFile>{file});
        } else {
            // Nothing happens before the delay; then the original goes to the Trash and the file leaves.
            QCOMPARE(m_heard, QStringList{QStringLiteral("started")});
            // Stops one millisecond short of the delay and lets workers finish, so an original
            // trashed too early would already be missing.
            m_scheduler->get().advance(ShelfFileDrag::trashDelayMs - 1);
            settle();
            QVERIFY(QFile::exists(path));
            m_scheduler->get().advance(1);
            // Advancing the clock only fires the timer; the result may come back through the event
            // loop, so this waits in real time.
            QTRY_COMPARE(m_heard, QStringList({QStringLiteral("started"), QStringLiteral("moveCompleted")}));
            QCOMPARE(m_moved, QList<ShelfFile>{file});
            QVERIFY(!QFile::exists(path));
            QCOMPARE(trashedNames(), QStringList{QStringLiteral("a.txt")});
            QVERIFY(QFile::exists(trashFolder() + QStringLiteral("/info/a.txt.trashinfo")));
            return;
        }
        // Goes well past the delay to show that no trashing was scheduled. The executor moves
        // nothing itself, so the original must still be there even when the destination reported a
        // move.
        m_scheduler->get().advance(ShelfFileDrag::trashDelayMs * 2);
        settle();
        QVERIFY(QFile::exists(path));
        QVERIFY(trashedNames().isEmpty());
    }

    // Files renamed while the program was closed are found by one read of their folder, not one per file.
    void dragOfManyMovedFilesReadsTheirFolderOnce() {
        QList<ShelfFile> files;
        for (int i = 0; i < 100; ++i) {
            files.append(makeFile(QStringLiteral("before-%1").arg(i)));
            QVERIFY(QFile::rename(files.last().url.toLocalFile(),
                                  m_dir->filePath(QStringLiteral("after-%1").arg(i))));
        }
        int scans = 0;
        Bookmark::setFolderScanObserver([&scans](const QString&) { ++scans; });
        const QList<ShelfFileDrag::CapturedFile> captured = ShelfFileDrag::capture(files);
        Bookmark::setFolderScanObserver({});
        // A search made file by file would count 100 here.
        QCOMPARE(scans, 1);
        QCOMPARE(captured.size(), 100);
        QCOMPARE(captured.last().sourceURL, QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("after-99"))));
    }

    void partialRedropTrashesExactlyTheOthers() {
        const QList<ShelfFile> files{makeFile(QStringLiteral("1")), makeFile(QStringLiteral("2")),
                                     makeFile(QStringLiteral("3"))};
        // No drag is run, so "started" is never heard in the tests that build a session like this.
        ShelfFileDrag::Session session{ShelfFileDrag::capture(files), DragMode::move, callbacks()};
        // The second file was dropped back on a shelf, so it must stay on disk and out of the
        // reported move.
        redroppedShelfFileIDs() = {files[1].id};
        ShelfFileDrag::handleDragOutMove(session, Qt::CopyAction);
        QVERIFY(redroppedShelfFileIDs().isEmpty());
        m_scheduler->get().advance(ShelfFileDrag::trashDelayMs);
        QTRY_COMPARE(m_heard, QStringList{QStringLiteral("moveCompleted")});
        QCOMPARE(m_moved, QList<ShelfFile>({files[0], files[2]}));
        QCOMPARE(trashedNames(), QStringList({QStringLiteral("1"), QStringLiteral("3")}));
        QVERIFY(QFile::exists(files[1].url.toLocalFile()));
    }

    void everythingRedroppedEndsTheDrag() {
        const QList<ShelfFile> files{makeFile(QStringLiteral("1")), makeFile(QStringLiteral("2"))};
        ShelfFileDrag::Session session{ShelfFileDrag::capture(files), DragMode::move, callbacks()};
        redroppedShelfFileIDs() = {files[0].id, files[1].id, QUuid::createUuid()};
        ShelfFileDrag::handleDragOutMove(session, Qt::CopyAction);
        QCOMPARE(m_heard, QStringList{QStringLiteral("ended")});
        // Three IDs went in and two belonged to this drag; the third is of no concern to it and
        // stays in the set.
        QCOMPARE(redroppedShelfFileIDs().size(), 1);
        m_scheduler->get().advance(ShelfFileDrag::trashDelayMs * 2);
        settle();
        QVERIFY(trashedNames().isEmpty());
    }

    void originalGoneOrReplacedIsNotTrashed() {
        const QList<ShelfFile> files{makeFile(QStringLiteral("vanished")),
                                     makeFile(QStringLiteral("replaced")), makeFile(QStringLiteral("kept"))};
        ShelfFileDrag::Session session{ShelfFileDrag::capture(files), DragMode::move, callbacks()};
        // The files change only after this call and before the delay is over, so it is the check
        // made when the timer fires that has to notice.
        ShelfFileDrag::handleDragOutMove(session, Qt::CopyAction);
        QVERIFY(QFile::remove(files[0].url.toLocalFile()));
        // Another file now has the name: it is not the one that was dragged.
        const QString replaced = files[1].url.toLocalFile();
        // Renamed and not removed: while the old file exists, the new one cannot be given its
        // inode number and is certain to be a different file.
        QVERIFY(QFile::rename(replaced, replaced + QStringLiteral(".old")));
        QFile newcomer(replaced);
        QVERIFY(newcomer.open(QIODevice::WriteOnly));
        newcomer.close();

        m_scheduler->get().advance(ShelfFileDrag::trashDelayMs);
        QTRY_COMPARE(m_heard, QStringList{QStringLiteral("moveCompleted")});
        QCOMPARE(m_moved, QList<ShelfFile>{files[2]});
        QVERIFY(QFile::exists(replaced));
        QCOMPARE(trashedNames(), QStringList{QStringLiteral("kept")});
    }

    void nothingTrashedEndsTheDrag() {
        const ShelfFile file = makeFile(QStringLiteral("a"));
        ShelfFileDrag::Session session{ShelfFileDrag::capture({file}), DragMode::copy, callbacks()};
        // Gone after the capture, so the session still lists it. With nothing left to trash, the
        // drag reports its end and not a move of an empty list.
        QVERIFY(QFile::remove(file.url.toLocalFile()));
        ShelfFileDrag::handleDragOutMove(session, Qt::CopyAction);
        m_scheduler->get().advance(ShelfFileDrag::trashDelayMs);
        QTRY_COMPARE(m_heard, QStringList{QStringLiteral("ended")});
    }
};

QTEST_MAIN(TestShelfFileDrag)
#include "tst_shelffiledrag.moc"
