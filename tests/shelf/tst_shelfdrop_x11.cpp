// Files reaching a real shelf window of the running program: dropped from a GTK 3 drag source carried
// by the X server's drag-and-drop protocol, and pasted with Ctrl+V from a clipboard that xclip holds.
#include "DndPeer.h"
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

QJsonObject storedInbox() {
    return RunningBrimvale::storedShelf(QStringLiteral("Inbox"));
}

// Asks for the stored shelf on each call. The QTRY macros evaluate their expression again and
// again, so they see the list change.
QStringList storedPaths() {
    return RunningBrimvale::storedPaths(storedInbox());
}

// Puts `data` on the clipboard as `type`; xclip keeps serving it after it returns.
void setClipboard(const QByteArray& data, const QString& type) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    xclip.write(data);
    // Closing the input marks the end of the data; otherwise xclip would go on reading and the
    // wait below would run out.
    xclip.closeWriteChannel();
    // Waiting here puts setting the clipboard before the key press that the caller sends next.
    QVERIFY(xclip.waitForFinished(5'000));
}
} // namespace

// All tests share one running program, started by initTestCase() and ended by cleanupTestCase().
// The Inbox is never emptied in between, so each test notes the stored paths first and expects its
// own files appended to them in order. Give new tests file names of their own.
class TestShelfDropX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    // Measured once in initTestCase(). Drags and clicks aim at its centre, so the window has to
    // stay where it was.
    QRect m_shelf; // the shelf window in root coordinates

    // Creates missing parent folders, so "album/photo.jpg" works as a name. The file is closed on
    // return, which writes its content out before the path is used.
    QString makeFile(const QString& name, const QByteArray& content = "x") {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // Drags from a GTK 3 source offering `kind` ("uris" or "text") onto the shelf window.
    void dragFromGtk(const QString& kind, const QStringList& items) {
        DndPeer source(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(BRIMVALE_TEST_SOURCE_DIR "/gtk_dnd.py"),
                                   QStringLiteral("source"), kind} +
                           items);
        QVERIFY(source.isReady());
        // The pointer goes from centre to centre. If the source covered the shelf, the drop could
        // land on the source itself.
        QVERIFY2(!source.window().intersects(m_shelf), "the windows overlap");
        const auto pointer = DndPeer::dragWithPointer(source.center(), m_shelf.center());
        QVERIFY(pointer->waitForFinished(15'000));
        // The source serves the data until the drop has finished.
        QTRY_COMPARE_WITH_TIMEOUT(source.dragsEnded(), 1, 10'000);
    }

    // Points at the shelf, clicks it so that it has the keyboard, and presses Ctrl+V.
    void pasteOverShelf() {
        const QPoint at = m_shelf.center();
        // The pointer goes to a spot 5 pixels off first and then to the centre, so there is real
        // movement over the window even if an earlier test left it at the centre. The pauses give
        // the program time to notice the pointer, and then the click, before the keys arrive.
        X11Probe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x() + 5), QString::number(at.y() + 5),
                       QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
                       QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                       QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                       QStringLiteral("key"), QStringLiteral("ctrl+v")});
    }

private Q_SLOTS:
    void initTestCase() {
        // Has to come before brimvale-send, which starts the program that uses these settings.
        RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true}");

        // A file sent from the file manager starts the program with an "Inbox" shelf and its window.
        const QString seed = makeFile(QStringLiteral("seed.txt"));
        QProcess send;
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"), {seed});
        QVERIFY(send.waitForFinished(30'000));
        QCOMPARE(send.exitCode(), 0);
        // The exit of brimvale-send doesn't mean that the file is stored yet, so the list is
        // polled. The role below needs this too, as it is built from the id in the stored shelf.
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), QStringList{seed}, 20'000);
        const QString role =
            QStringLiteral("brimvale-shelf-") + storedInbox().value(QStringLiteral("id")).toString();
        // The window may come up later than the stored shelf, so it gets a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().contains(role), 20'000);
        const QStringList windows = X11Probe::run(QStringLiteral("xdotool"),
                                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("brimvale")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The search by class can match several windows of the program; the role with the shelf's
        // id picks the right one.
        for (const QString& w : windows) {
            if (X11Probe::property(w.toULongLong(), QStringLiteral("WM_WINDOW_ROLE")).contains(role))
                m_shelf = X11Probe::clientGeometry(w.toULongLong());
        }
        // A default QRect is invalid, so this fails when no window matched. Qt Test then runs none
        // of the tests, which would otherwise drag to nowhere.
        QVERIFY(m_shelf.isValid());
    }

    void cleanupTestCase() { RunningBrimvale::quit(); }

    void threeFilesFromGtkLandWithinASecond() {
        const QStringList before = storedPaths();
        QStringList added;
        QStringList uris;
        // The name with a space travels as "two%20words.txt" in the URI and must be stored as a
        // plain path again.
        for (const QString& name :
             {QStringLiteral("one.txt"), QStringLiteral("two words.txt"), QStringLiteral("drei.txt")}) {
            added << makeFile(name);
            uris << QUrl::fromLocalFile(added.last()).toString(QUrl::FullyEncoded);
        }
        dragFromGtk(QStringLiteral("uris"), uris);
        // The second is counted from the end of the drop, since dragFromGtk() returns only once
        // the source has reported it.
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + added, 1'000);
    }

    void folderLands() {
        const QStringList before = storedPaths();
        // The photo is there just to give the folder some content. The folder itself is expected
        // as a single item, not the file inside it.
        const QString folder = QFileInfo(makeFile(QStringLiteral("album/photo.jpg"))).path();
        dragFromGtk(QStringLiteral("uris"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList{folder}, 1'000);
    }

    void textFileLandsButPlainTextIsRefused() {
        const QStringList before = storedPaths();
        dragFromGtk(QStringLiteral("text"), {QStringLiteral("just some words")});
        // That nothing happens can't be polled for, so this waits as long as an accepted drop is
        // allowed to take.
        QTest::qWait(1'000);
        QCOMPARE(storedPaths(), before);
        // Similar words, but now in a file. This shows that the refusal went by what was offered,
        // and that the shelf still takes drops after it.
        const QString text = makeFile(QStringLiteral("notes.txt"), "some words");
        dragFromGtk(QStringLiteral("uris"), {QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList{text}, 1'000);
    }

    void ctrlVWithTextMakesAPastedTextFile() {
        const QStringList before = storedPaths();
        setClipboard("pasted from the clipboard", QStringLiteral("UTF8_STRING"));
        pasteOverShelf();
        // The new name isn't known beforehand, so the count is awaited first. The pasted file is
        // then the last entry.
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths().size(), before.size() + 1, 5'000);
        const QString pasted = storedPaths().last();
        // Any whole number will do, as in "/Pasted Text 12.txt".
        QVERIFY2(QRegularExpression(QStringLiteral("/Pasted Text \\d+\\.txt$")).match(pasted).hasMatch(),
                 qPrintable(pasted));
        QFile file(pasted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes must match exactly, with no line end added.
        QCOMPARE(file.readAll(), QByteArray("pasted from the clipboard"));
    }

    void ctrlVWithFileURIsAddsThem() {
        const QStringList before = storedPaths();
        const QString a = makeFile(QStringLiteral("clip a.txt"));
        const QString b = makeFile(QStringLiteral("clip b.txt"));
        // In text/uri-list each URI ends with CR LF, the last one too. toEncoded() turns the
        // spaces in these names into %20.
        setClipboard(QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() +
                         "\r\n",
                     QStringLiteral("text/uri-list"));
        pasteOverShelf();
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList({a, b}), 5'000);
    }

    void ctrlVWithNothingUsableChangesNothing() {
        const QStringList before = storedPaths();
        // Two control bytes under a type made up for this test, so the clipboard offers neither
        // text nor files.
        setClipboard("\x01\x02", QStringLiteral("application/x-brimvale-nothing"));
        pasteOverShelf();
        // A fixed wait again, as there is no change to wait for.
        QTest::qWait(1'500);
        QCOMPARE(storedPaths(), before);
    }
};

QTEST_GUILESS_MAIN(TestShelfDropX11)
#include "tst_shelfdrop_x11.moc"
