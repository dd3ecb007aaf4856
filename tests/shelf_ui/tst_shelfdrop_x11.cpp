// Files reaching a real shelf window of the running program: dropped from a GTK 3 drag source carried
// by the X server's drag-and-drop protocol, and pasted with Ctrl+V from a clipboard that xclip holds.
// Files leaving it: a row dragged onto a GTK 3 drop window; and Space previewing the selected file.
#include "DndPeer.h"
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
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

QStringList storedPaths() {
    return RunningBrimvale::storedPaths(storedInbox());
}

// The visible windows titled `title` of any program.
QStringList visibleWindowsTitled(const QString& title) {
    return X11Probe::search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QLatin1Char('^') + title + QLatin1Char('$')});
}

// Puts `data` on the clipboard as `type`; xclip keeps serving it after it returns.
void setClipboard(const QByteArray& data, const QString& type) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    xclip.write(data);
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(5'000));
}
} // namespace

class TestShelfDropX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    QRect m_shelf;   // the shelf window in root coordinates
    QString m_photo; // the shelf's second row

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
        QVERIFY2(!source.window().intersects(m_shelf), "the windows overlap");
        const auto pointer = DndPeer::dragWithPointer(source.center(), m_shelf.center());
        QVERIFY(pointer->waitForFinished(15'000));
        // The source serves the data until the drop has finished.
        QTRY_COMPARE_WITH_TIMEOUT(source.dragsEnded(), 1, 10'000);
    }

    // The middle of a list row's name, in root coordinates: the header bar (8 points around the 31-point
    // ring button) and its divider, then the list's padding and the rows of the default shelf size.
    QPoint rowPoint(int row) const {
        constexpr int headerHeight = 48;
        // The favourites row above the files: its top inset and the select-all button's height.
        constexpr int favoritesRow = 4 + 20;
        constexpr int listPadding = 6;
        constexpr int rowHeight = 26;
        constexpr int rowGap = 2;
        return m_shelf.topLeft() + QPoint(60, headerHeight + favoritesRow + listPadding +
                                                  row * (rowHeight + rowGap) + rowHeight / 2);
    }

    // Points at the shelf, clicks it so that it has the keyboard, and presses Ctrl+V.
    void pasteOverShelf() {
        const QPoint at = m_shelf.center();
        X11Probe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x() + 5), QString::number(at.y() + 5),
                       QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
                       QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                       QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                       QStringLiteral("key"), QStringLiteral("ctrl+v")});
    }

private Q_SLOTS:
    void initTestCase() {
        RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true}");

        // A file sent from the file manager starts the program with an "Inbox" shelf and its window.
        const QString seed = makeFile(QStringLiteral("seed.txt"));
        QProcess send;
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"), {seed});
        QVERIFY(send.waitForFinished(30'000));
        QCOMPARE(send.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), QStringList{seed}, 20'000);
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 200));
        m_photo = m_files.filePath(QStringLiteral("harbour.jpg"));
        QVERIFY(photo.save(m_photo, "JPEG"));
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"), {m_photo});
        QVERIFY(send.waitForFinished(30'000));
        QCOMPARE(send.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), QStringList({seed, m_photo}), 20'000);
        const QString role =
            QStringLiteral("brimvale-shelf-") + storedInbox().value(QStringLiteral("id")).toString();
        QTRY_VERIFY_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().contains(role), 20'000);
        const QStringList windows = X11Probe::search(
            {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
        for (const QString& w : windows) {
            if (X11Probe::property(w.toULongLong(), QStringLiteral("WM_WINDOW_ROLE")).contains(role))
                m_shelf = X11Probe::clientGeometry(w.toULongLong());
        }
        QVERIFY(m_shelf.isValid());
    }

    void cleanupTestCase() { RunningBrimvale::quit(); }

    void rowDraggedOntoGtkArrivesAsCopy() {
        const QStringList before = storedPaths();
        const QString seed = before.first();
        QTemporaryDir received;
        DndPeer destination(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(BRIMVALE_TEST_SOURCE_DIR "/gtk_dnd.py"), QStringLiteral("target"),
                             QStringLiteral("copy"), received.path()});
        QVERIFY(destination.isReady());
        QVERIFY2(!destination.window().intersects(m_shelf), "the windows overlap");
        const auto pointer = DndPeer::dragWithPointer(rowPoint(0), destination.center());
        QTRY_COMPARE_WITH_TIMEOUT(destination.drops().size(), 1, 15'000);
        QCOMPARE(destination.drops().first(),
                 QStringList{QUrl::fromLocalFile(seed).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE_WITH_TIMEOUT(pointer->state(), QProcess::NotRunning, 10'000);
        QVERIFY(QFile::exists(received.filePath(QFileInfo(seed).fileName())));
        // A copy leaves the original where it was and the shelf as it was.
        QVERIFY(QFile::exists(seed));
        QTest::qWait(500);
        QCOMPARE(storedPaths(), before);
    }

    void spaceOpensAndClosesThePreviewOfTheSelectedImage() {
        const QString title = QStringLiteral("Quick Look");
        QVERIFY(visibleWindowsTitled(title).isEmpty());
        const QPoint photoRow = rowPoint(1);
        X11Probe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(photoRow.x() + 5),
                       QString::number(photoRow.y()), QStringLiteral("sleep"), QStringLiteral("0.2"),
                       QStringLiteral("mousemove"), QString::number(photoRow.x()),
                       QString::number(photoRow.y()), QStringLiteral("click"), QStringLiteral("1"),
                       QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"),
                       QStringLiteral("space")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindowsTitled(title).size(), 1, 10'000);
        const QRect panel = X11Probe::clientGeometry(visibleWindowsTitled(title).first().toULongLong());
        QVERIFY(panel.width() > 100 && panel.height() > 100);
        // The pointer stays over the shelf, whose key monitor takes the second Space too.
        X11Probe::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsTitled(title).isEmpty(), 10'000);
        QVERIFY(storedPaths().contains(m_photo));
    }

    void threeFilesFromGtkLandInOrder() {
        const QStringList before = storedPaths();
        QStringList added;
        QStringList uris;
        for (const QString& name :
             {QStringLiteral("one.txt"), QStringLiteral("two words.txt"), QStringLiteral("drei.txt")}) {
            added << makeFile(name);
            uris << QUrl::fromLocalFile(added.last()).toString(QUrl::FullyEncoded);
        }
        dragFromGtk(QStringLiteral("uris"), uris);
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + added, 10'000);
    }

    void folderLands() {
        const QStringList before = storedPaths();
        const QString folder = QFileInfo(makeFile(QStringLiteral("album/photo.jpg"))).path();
        dragFromGtk(QStringLiteral("uris"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList{folder}, 10'000);
    }

    void textFileLandsButPlainTextIsRefused() {
        const QStringList before = storedPaths();
        dragFromGtk(QStringLiteral("text"), {QStringLiteral("just some words")});
        QTest::qWait(1'000);
        QCOMPARE(storedPaths(), before);
        const QString text = makeFile(QStringLiteral("notes.txt"), "some words");
        dragFromGtk(QStringLiteral("uris"), {QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList{text}, 10'000);
    }

    void ctrlVWithTextMakesAPastedTextFile() {
        const QStringList before = storedPaths();
        setClipboard("pasted from the clipboard", QStringLiteral("UTF8_STRING"));
        pasteOverShelf();
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths().size(), before.size() + 1, 5'000);
        const QString pasted = storedPaths().last();
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(
                    "/BrimvaleApp/Pasted/Pasted Text \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.txt$"))
                .match(pasted)
                .hasMatch(),
            qPrintable(pasted));
        QFile file(pasted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("pasted from the clipboard"));
    }

    void ctrlVWithFileURIsAddsThem() {
        const QStringList before = storedPaths();
        const QString a = makeFile(QStringLiteral("clip a.txt"));
        const QString b = makeFile(QStringLiteral("clip b.txt"));
        setClipboard(QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() +
                         "\r\n",
                     QStringLiteral("text/uri-list"));
        pasteOverShelf();
        QTRY_COMPARE_WITH_TIMEOUT(storedPaths(), before + QStringList({a, b}), 5'000);
    }

    void ctrlVWithNothingUsableChangesNothing() {
        const QStringList before = storedPaths();
        setClipboard("\x01\x02", QStringLiteral("application/x-brimvale-nothing"));
        pasteOverShelf();
        QTest::qWait(1'500);
        QCOMPARE(storedPaths(), before);
    }
};

QTEST_GUILESS_MAIN(TestShelfDropX11)
#include "tst_shelfdrop_x11.moc"
