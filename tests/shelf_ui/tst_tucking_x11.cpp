// The real program on an X display: a shelf tucked from its menu becomes a 24-wide strip at the right
// edge, peeks out under the pointer, goes back when the pointer leaves, and is tucked again after a
// restart; the strip asks a compositor for no shadow. A drag from another program over the strip slides
// the shelf out, and the shelf takes the drop.
#include "DndPeer.h"
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {
using X11Probe::pointerTo;
using X11Probe::run;

const QString shelfID = QStringLiteral("5A1F0C3E-7B2D-4E6A-9C11-2D3E4F5A6B7C");
const QString role = QStringLiteral("brimvale-shelf-") + shelfID;

QString shelfWindow() {
    return X11Probe::visibleWindowWithRole(role);
}

QRect geometryOf(const QString& window) {
    return window.isEmpty() ? QRect() : X11Probe::clientGeometry(window.toULongLong());
}

// How many windows of the running program are mapped (a menu is one of them once it is open).
qsizetype visibleWindows() {
    return X11Probe::search(
               {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")})
        .size();
}

// xprop's line for the shadow the window asks of a compositor.
QString shadowOf(const QString& window) {
    return X11Probe::property(window.toULongLong(), QStringLiteral("_COMPTON_SHADOW"));
}

QString storage(const QString& file) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/BrimvaleApp/") + file;
}
} // namespace

class TestTuckingX11 final : public QObject {
    Q_OBJECT

    void start(QProcess& process) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(process);
        process.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(process.waitForStarted());
    }
    void stop(QProcess& process) {
        process.terminate();
        QVERIFY(RunningBrimvale::ended(process));
        QCOMPARE(process.exitCode(), 0);
    }

    // The one shelf, open, floating or tucked at `edge`.
    void storeShelf(const QString& edge) {
        QVERIFY(QDir().mkpath(storage({})));
        QFile shelves(storage(QStringLiteral("shelves.json")));
        QVERIFY(shelves.open(QIODevice::WriteOnly));
        const QJsonObject color{{"r", 0.2}, {"g", 0.5}, {"b", 0.9}, {"a", 1}};
        QJsonObject shelf{{"id", shelfID},
                          {"name", "R&D"},
                          {"colorData", color},
                          {"icon", "tray"},
                          {"folderURL", "file:///tmp/shelf"},
                          {"files", QJsonArray()}};
        if (!edge.isEmpty())
            shelf.insert(QStringLiteral("tuckedEdge"), edge);
        shelves.write(QJsonDocument(QJsonArray{shelf}).toJson());
        shelves.close();
        QFile open(storage(QStringLiteral("openShelves.json")));
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.write(QStringLiteral("[\"%1\"]").arg(shelfID).toUtf8());
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
        RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true}");
        storeShelf({});
    }

    void tuckPeekRetuckAndRestart() {
        {
            QProcess brimvale;
            start(brimvale);
            QString window;
            QTRY_VERIFY_WITH_TIMEOUT(!(window = shelfWindow()).isEmpty(), 20'000);
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).width(), 220, 5'000);
            const QRect floating = geometryOf(window);

            // The shelf menu from a right click on the header; its third item tucks to the right edge.
            pointerTo(floating.topLeft() + QPoint(110, 14));
            const qsizetype shown = visibleWindows();
            run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
            QTRY_VERIFY_WITH_TIMEOUT(visibleWindows() > shown, 5'000);
            run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Down"), QStringLiteral("Return")});
            pointerTo({700, 700});
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window), QRect(1896, floating.y(), 24, 116), 5'000);
            QCOMPARE(RunningBrimvale::storedShelf(QStringLiteral("R&D"))
                         .value(QStringLiteral("tuckedEdge"))
                         .toString(),
                     QStringLiteral("right"));
            // A strip asks the compositor for no shadow; the shelf out of it has one again.
            QTRY_COMPARE_WITH_TIMEOUT(shadowOf(window), QStringLiteral("_COMPTON_SHADOW(CARDINAL) = 0"),
                                      2'000);

            // The pointer on the strip peeks the shelf out.
            QElapsedTimer timer;
            timer.start();
            pointerTo({1908, floating.y() + 50});
            // It starts coming out at once and is fully out after its slide. How soon is the manual-clock
            // test's to judge; a loaded display server only makes it later here.
            QTRY_VERIFY_WITH_TIMEOUT(geometryOf(window).width() > 24, 2'000);
            qInfo("peeking began after %lld ms", timer.elapsed());
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).width(), 220, 2'000);
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).x(), 1700, 2'000);
            QTRY_COMPARE_WITH_TIMEOUT(shadowOf(window), QStringLiteral("_COMPTON_SHADOW(CARDINAL) = 1"),
                                      2'000);

            // Out and back in within 0.6 s: it stays out.
            pointerTo({700, 700});
            QThread::msleep(250);
            pointerTo({1800, floating.y() + 50});
            QThread::msleep(1200);
            QCOMPARE(geometryOf(window).x(), 1700);

            // Away for good: back to the strip after 0.6 + 0.12 + 0.28 s.
            timer.restart();
            pointerTo({700, 700});
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).width(), 24, 3'000);
            QVERIFY(timer.elapsed() >= 900);
            stop(brimvale);
        }
        {
            // The next start puts it back on its strip.
            QProcess brimvale;
            start(brimvale);
            QString window;
            QTRY_VERIFY_WITH_TIMEOUT(!(window = shelfWindow()).isEmpty(), 20'000);
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).x(), 1896, 5'000);
            QCOMPARE(geometryOf(window).width(), 24);
            pointerTo({1908, geometryOf(window).y() + 50});
            QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).width(), 220, 2'000);
            pointerTo({700, 700});
            stop(brimvale);
        }
    }

    void dragOverTheStripSlidesTheShelfOutForTheDrop() {
        // Stored as tucked, so that it starts on its strip whatever ran before.
        storeShelf(QStringLiteral("right"));
        QProcess brimvale;
        start(brimvale);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = shelfWindow()).isEmpty(), 20'000);
        pointerTo({700, 700});
        QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).x(), 1896, 5'000);
        QCOMPARE(geometryOf(window).width(), 24);
        const QRect strip = geometryOf(window);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("minutes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        DndPeer source(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(BRIMVALE_TEST_SOURCE_DIR "/gtk_dnd.py"), QStringLiteral("source"),
                        QStringLiteral("uris"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QVERIFY(source.isReady());
        QVERIFY2(!source.window().intersects(strip.adjusted(-220, 0, 0, 0)), "the windows overlap");
        const auto xdotool = [](const QStringList& steps) {
            QProcess pointer;
            pointer.start(QStringLiteral("xdotool"), steps);
            return pointer.waitForFinished(15'000) && pointer.exitCode() == 0;
        };
        const auto at = [](QPoint p) {
            return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
        };
        // The drag crosses the threshold and comes onto the strip, where it rests with the button held.
        const QPoint from = source.center();
        const QPoint onStrip = strip.center();
        QStringList steps = at(from) + QStringList{"sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
        steps += at(from + QPoint(12, 8)) + QStringList{"sleep", "0.2"};
        steps += at(from + QPoint(30, 20)) + QStringList{"sleep", "0.2"};
        steps += at((from + onStrip) / 2) + QStringList{"sleep", "0.3"};
        steps += at(onStrip);
        QVERIFY(xdotool(steps));

        // Out while the drag hovers it, and out for as long as it rests there: longer than the 1.5 + 0.6 s
        // after which a revealed shelf would go back.
        QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).width(), 220, 5'000);
        QElapsedTimer hover;
        hover.start();
        while (hover.elapsed() < 2'600) {
            QCOMPARE(geometryOf(window).width(), 220);
            QTest::qWait(100);
        }
        QCOMPARE(source.dragsEnded(), 0);

        // A little move, and the drop lands on the shelf.
        QVERIFY(xdotool(at(onStrip + QPoint(3, 3)) + QStringList{"sleep", "0.4", "mouseup", "1"}));
        QTRY_COMPARE_WITH_TIMEOUT(
            RunningBrimvale::storedPaths(RunningBrimvale::storedShelf(QStringLiteral("R&D"))),
            QStringList{path}, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(source.dragsEnded(), 1, 20'000);
        pointerTo({700, 700});
        stop(brimvale);
    }
};

QTEST_GUILESS_MAIN(TestTuckingX11)
#include "tst_tucking_x11.moc"
