// Real drags out of a Qt widget with ShelfFileDrag onto a GTK 3 window and onto a Qt window of other
// processes, carried by the X server's drag-and-drop protocol, the pointer driven by xdotool.
#include "DndPeer.h"

#include "model/ShelfFile.h"
#include "platform/Bookmark.h"
#include "shelf_ui/ShelfFileDrag.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

Q_DECLARE_METATYPE(DragMode)

namespace {
// Starts a drag of its files when pressed, as a shelf row does once the pointer moved far enough.
class DragSource final : public QWidget {
public:
    QList<ShelfFile> files;
    DragMode mode = DragMode::copy;
    // The callbacks in the order they came. The test compares the whole list, so an extra or a
    // missing call fails as well.
    QStringList heard;
    QList<ShelfFile> moved;

protected:
    // Starts on the press itself, without a distance threshold, so files and mode must be set
    // before the pointer arrives. The callbacks capture this widget, which therefore has to
    // outlive the drag.
    void mousePressEvent(QMouseEvent*) override {
        ShelfFileDrag::start(this, files, mode,
                             {[this] { heard << QStringLiteral("started"); },
                              [this](const QList<ShelfFile>& f) {
                                  heard << QStringLiteral("moveCompleted");
                                  moved = f;
                              },
                              [this] { heard << QStringLiteral("ended"); }});
    }
};

// The trash folder of the user's data location. A trashed file is looked up under "files", its
// record under "info" with ".trashinfo" appended.
QString trashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}
} // namespace

class TestShelfDragX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three outcomes for each of two peers give six rows. The source file is trashed only where a
    // move was offered and the destination merely copied.
    void dragOutArrivesAsFileURL_data() {
        QTest::addColumn<QString>("peer"); // gtk or qt
        QTest::addColumn<DragMode>("mode");
        QTest::addColumn<QString>("destinationDoes"); // copy or move
        QTest::addColumn<QString>("outcome");         // stays, movedByDestination, trashed

        for (const char* peer : {"gtk", "qt"}) {
            const QByteArray p(peer);
            QTest::newRow((p + ", copy").constData()) << peer << DragMode::copy << "copy"
                                                      << "stays";
            QTest::newRow((p + ", move, destination moves").constData()) << peer << DragMode::move << "move"
                                                                         << "movedByDestination";
            QTest::newRow((p + ", move, destination copies").constData()) << peer << DragMode::move << "copy"
                                                                          << "trashed";
        }
    }

    // Stages one drag between two processes: a file on disk, a peer that receives it, a source
    // window and a scripted pointer. It then checks what arrived, which callbacks were heard and
    // where the original ended up.
    void dragOutArrivesAsFileURL() {
        QFETCH(QString, peer);
        QFETCH(DragMode, mode);
        QFETCH(QString, destinationDoes);
        QFETCH(QString, outcome);
        // The outcomes are read from fixed names in the trash, so a "report 1.txt" left by an
        // earlier row would falsify them.
        QDir(trashFolder()).removeRecursively();
        QTemporaryDir files;
        QTemporaryDir received;
        // The space in the name matters: the URL has to arrive encoded, ending in
        // "report%201.txt".
        const QString path = files.filePath(QStringLiteral("report 1.txt"));
        {
            // The inner scope closes the file, so its content is written out before the drag
            // begins.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("quarterly");
        }
        QString program = QStringLiteral(BRIMVALE_TEST_BIN_DIR "/qt_drop_target");
        QStringList arguments{destinationDoes, received.path()};
        // The GTK peer is a script, so the interpreter becomes the program, and the script path
        // and "target" go in front of the same two arguments the Qt peer takes.
        if (peer == QLatin1String("gtk")) {
            program = QStringLiteral("/usr/bin/python3");
            arguments = QStringList{QStringLiteral(BRIMVALE_TEST_SOURCE_DIR "/gtk_dnd.py"),
                                    QStringLiteral("target")} +
                        arguments;
        }
        DndPeer destination(program, arguments);
        QVERIFY(destination.isReady());

        DragSource source;
        source.files = {
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)}};
        source.mode = mode;
        source.setWindowTitle(QStringLiteral("shelf drag source"));
        source.resize(160, 100);
        source.move(100, 100);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        const QPoint from = source.mapToGlobal(source.rect().center());
        // The press must land on the source. A destination window covering that point would
        // receive it instead, and no drag would start.
        QVERIFY2(!destination.window().contains(from), "the windows overlap");

        // The pointer script keeps running while the test goes on. The retrying comparison below
        // runs the event loop, which this process needs in order to serve its side of the drag.
        const auto pointer = DndPeer::dragWithPointer(from, destination.center());
        QTRY_COMPARE_WITH_TIMEOUT(destination.drops().size(), 1, 15'000);
        QCOMPARE(destination.drops().first(),
                 QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        const QString arrived = received.filePath(QStringLiteral("report 1.txt"));
        QVERIFY(QFile::exists(arrived));

        if (outcome == QLatin1String("stays")) {
            QTRY_COMPARE_WITH_TIMEOUT(source.heard, QStringList({"started", "ended"}), 5'000);
            // A wrongly trashed file would vanish only after the delay, so the test waits 300 ms
            // beyond it before checking that the file is still there.
            QTest::qWait(ShelfFileDrag::trashDelayMs + 300);
            QVERIFY(QFile::exists(path));
        } else if (outcome == QLatin1String("movedByDestination")) {
            // A move reports "moveCompleted" and no "ended", whichever side removed the original.
            QTRY_COMPARE_WITH_TIMEOUT(source.heard, QStringList({"started", "moveCompleted"}), 5'000);
            QCOMPARE(source.moved, source.files);
            QTest::qWait(ShelfFileDrag::trashDelayMs + 300);
            // Moved by the destination; Brimvale deleted nothing.
            QVERIFY(!QFile::exists(path));
            QVERIFY(QFile::exists(arrived));
            QVERIFY(!QDir(trashFolder()).exists(QStringLiteral("files/report 1.txt")));
        } else {
            // The checks below don't retry, so the file must already be in the trash when
            // "moveCompleted" is heard.
            QTRY_COMPARE_WITH_TIMEOUT(source.heard, QStringList({"started", "moveCompleted"}), 5'000);
            QCOMPARE(source.moved, source.files);
            QVERIFY(!QFile::exists(path));
            QFile trashed(trashFolder() + QStringLiteral("/files/report 1.txt"));
            QVERIFY(trashed.open(QIODevice::ReadOnly));
            QCOMPARE(trashed.readAll(), QByteArray("quarterly"));
            QVERIFY(QFile::exists(trashFolder() + QStringLiteral("/info/report 1.txt.trashinfo")));
        }
        pointer->waitForFinished(10'000);
    }
};

QTEST_MAIN(TestShelfDragX11)
#include "tst_shelfdrag_x11.moc"
