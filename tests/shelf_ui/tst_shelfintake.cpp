// Files reaching a shelf from its own window: drops (sent to a real, shown shelf window as the window
// system would), pastes from the in-process clipboard, and the keys that act on the shelf under the
// pointer.
#include "FakeUserPrompts.h"
#include "app/ApplicationBus.h"
#include "inbound/SendToShelfService.h"
#include "inbound/ShelfIntake.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfDropIntake.h"
#include "shelf_ui/ShelfFileDrag.h"
#include "shelf_ui/ShelfKeyMonitor.h"
#include "shelf_ui/ShelfPasteIntake.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The picture is 8 by 6 pixels in a single colour. The PPM case in imageDataLandsOnTheDesktop
// compares the decoded size with 8 by 6, so the two must change together.
QByteArray encoded(const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Returns bare names in name order, not paths, so callers put the folder in front themselves.
// Hidden files are listed too, so a leftover whose name starts with a dot still makes an isEmpty
// check fail.
QStringList desktopFiles() {
    return QDir(AppPaths::desktop()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList privateTempFiles() {
    return QDir(AppPaths::privateTemp()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList pastedFiles() {
    return QDir(AppPaths::pastedFiles()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Takes the shelf itself instead of asking the manager, because hostileURLsReachNoShelf compares a
// shelf read from JSON that the manager does not hold.
QList<QUrl> shelfURLsOf(const Shelf& shelf) {
    QList<QUrl> urls;
    for (const ShelfFile& f : shelf.files)
        urls << f.url;
    return urls;
}

// toLocalFile gives an empty string for a URL that is not a local file. A web address that got
// onto a shelf therefore shows up as an empty entry and fails the comparison instead of vanishing
// from it.
QStringList paths(const QList<QUrl>& urls) {
    QStringList list;
    for (const QUrl& url : urls)
        list << url.toLocalFile();
    return list;
}
} // namespace

// Qt Test runs init before and cleanup after every test function, and again for each row of a
// _data table, so each row starts with a new shelf, window and files folder. Most tests push data
// in through drop, the clipboard or sendKey, call settle, then read the result from the shelf,
// from the folders on disk and from the recorded postings.
class TestShelfIntake final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    // Holds each EventBus posting made since init finished. drops() counts in it, and a test may
    // clear it to leave its own preparation out.
    std::unique_ptr<QSignalSpy> m_posted;
    // The source files live here, and the folder is removed with its content when cleanup resets
    // the pointer.
    std::unique_ptr<QTemporaryDir> m_files;
    // The window has no parent, so cleanup deletes it. The QPointer turns null once the window is
    // gone, which keeps a dead window from being addressed.
    QPointer<ShelfWindowView> m_view;
    QUuid m_id;

    // Returns the full path of a new file in the files folder. The QFile is closed when the
    // function returns, so the content is on disk before the caller uses the path.
    QString makeFile(const QString& name, const QByteArray& content = "x") {
        const QString path = m_files->filePath(name);
        // Makes the parent folder, so a name like "folder/inner.txt" works. When the folder is
        // already there, mkpath simply succeeds.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    QList<QUrl> shelfURLs() const {
        QList<QUrl> urls;
        // The shelf must exist, since the result is dereferenced unchecked. Keeping it in a local
        // makes the file list outlive the loop, whatever kind of value shelf() hands back.
        const Shelf shelf = *m_manager->shelf(m_id);
        for (const ShelfFile& f : shelf.files)
            urls << f.url;
        return urls;
    }

    // Lets queued completions run and added files land.
    static void settle() {
        // One completion may start further work: a worker ends, its posted event runs here, and
        // that handler may queue another job. Each round covers one such step, so a longer chain
        // of steps needs more rounds.
        for (int i = 0; i < 5; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The scheduler's time in the form pasted files are named by: local date and time.
    static QString localTime() {
        // Reads the scheduler's clock and not the system's. The text matches a pasted file's name
        // only while that clock stays in the same second between the paste and this call.
        const QString text =
            Scheduler::shared().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
        // Aborts the whole run when the text has another shape, such as the empty string an
        // invalid time gives. Otherwise a wrong clock would show up only as a puzzling name
        // mismatch.
        if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$"))
                 .match(text)
                 .hasMatch())
            qFatal("unexpected time %s", qPrintable(text));
        return text;
    }

    // Counts the drop announcements for the test's shelf. One for any other shelf gives -1, which
    // no expected count equals, so a wrongly addressed announcement fails the caller's comparison.
    int drops() const {
        int n = 0;
        for (const QList<QVariant>& call : *m_posted) {
            // The signal's first argument travels as a QVariant and has to be unpacked into a
            // Notification.
            const Notification note = call.at(0).value<Notification>();
            if (note.name == QLatin1String("BrimvaleApp.shelfReceivedDrop")) {
                ++n;
                if (note.uuid() != m_id)
                    return -1;
            }
        }
        return n;
    }

    // Moves a drag offering `data` over the window; whether the window took it as a target.
    bool dragOver(QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        // A drag is an enter followed by at least one move, and the window may decide on either.
        // The move goes one pixel further so that the two positions differ.
        const QPoint at = m_view->rect().center();
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &enter);
        QDragMoveEvent move(at + QPoint(1, 1), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
        // The source learns from the accepted flags and the user from the window's highlight, so
        // the two should agree. A mismatch is only printed and does not fail the test by itself.
        if (enter.isAccepted() != m_view->isTargeted() || move.isAccepted() != m_view->isTargeted())
            qWarning("accepting the drag and isTargeted disagree");
        return m_view->isTargeted();
    }

    // Drops `data` on the window; the action reported to the source (IgnoreAction when refused).
    Qt::DropAction drop(QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        // A window system announces a drag before it drops, so the enter and move go first, even
        // when the test has already called dragOver.
        dragOver(data, actions);
        QDropEvent event(QPointF(m_view->rect().center()), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &event);
        settle();
        // A refused event may still carry an action, so the accepted flag is looked at first. By
        // then settle has run, and the caller can compare the shelf at once.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }

    // The event is sent by hand, so the result does not depend on where the real pointer is.
    void hover(QWidget* window) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(window, &enter);
    }

    // Tells whether somebody took the key. False means that it was passed on, which is what the
    // key tables expect for an empty action.
    bool sendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        // A new QKeyEvent starts out accepted. Without clearing the flag, a key that nobody
        // handled could be read as taken.
        press.setAccepted(false);
        return QApplication::sendEvent(to, &press) && press.isAccepted();
    }

private Q_SLOTS:
    void init() {
        // Made before the manager and the window, and dropped last in cleanup, so one scheduler is
        // in place for the whole life of both.
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_files = std::make_unique<QTemporaryDir>();
        m_manager = std::make_unique<ShelfManager>();
        const Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                          QStringLiteral("tray"));
        m_id = shelf.id;
        // The window is given only an id, so the shelf goes into the manager first.
        m_manager->setShelves({shelf});
        // Zero means no limit: manyMovedFilesAreLookedUpWithOneFolderRead relies on it to hold 100
        // files.
        AppSettings::shared().setMaxFilesPerShelf(0);
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        // Recording starts after the setup, so postings caused by setting the shelves or showing
        // the window are not counted. Tests that compare the total number of postings depend on
        // this.
        m_posted = std::make_unique<QSignalSpy>(&EventBus::shared(), &EventBus::posted);
        // The paste target and the set of redropped files belong to the process, not to a window,
        // so values from an earlier test would otherwise carry over.
        ShelfKeyMonitor::currentPasteTargetShelfID().reset();
        redroppedShelfFileIDs().clear();
        // Deletes every plain file, hidden ones too, in the folders AppPaths names for the
        // desktop, private temporary files and pastes. The tests expect exact listings there, so a
        // file left by an earlier row would break them. Whoever runs this must have those paths
        // set to folders whose content may go.
        for (const QString& name : desktopFiles())
            QFile::remove(AppPaths::desktop() + QLatin1Char('/') + name);
        for (const QString& name : privateTempFiles())
            QFile::remove(AppPaths::privateTemp() + QLatin1Char('/') + name);
        for (const QString& name : pastedFiles())
            QFile::remove(AppPaths::pastedFiles() + QLatin1Char('/') + name);
    }

    void cleanup() {
        // The window goes first, then settle lets queued work finish while the manager, the files
        // and the scheduler still exist.
        delete m_view;
        settle();
        m_posted.reset();
        m_manager.reset();
        m_files.reset();
        m_scheduler.reset();
    }

    // --- Drops ---

    void filesAndFoldersLandInOrderOnce() {
        const QString a = makeFile(QStringLiteral("a.txt"));
        // makeFile returns the path of inner.txt. Its parent is the folder that gets dropped.
        const QString folder = QFileInfo(makeFile(QStringLiteral("folder/inner.txt"))).path();
        const QString b = makeFile(QStringLiteral("b.txt"));
        QMimeData data;
        // a.txt is named twice. It must land once, in the place of its first mention, which gives
        // a, folder, b.
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(b),
                      QUrl::fromLocalFile(a)});
        QVERIFY(dragOver(&data));
        QCOMPARE(drop(&data), Qt::CopyAction);
        QVERIFY(!m_view->isTargeted());
        QCOMPARE(paths(shelfURLs()), QStringList({a, folder, b}));
        // One announcement covers the whole drop, however many files it brought.
        QCOMPARE(drops(), 1);
        // Referenced where they lie: nothing was written anywhere.
        QVERIFY(desktopFiles().isEmpty());
        // The three entries are a.txt, folder and b.txt. inner.txt lies one level down and is not
        // counted.
        QCOMPARE(QDir(m_files->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
    }

    void dropRefusedUnlessFilesOrImage_data() {
        QTest::addColumn<QStringList>("urls"); // "%1": the files folder
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // in the files folder

        QTest::newRow("plain text only") << QStringList{} << "hello" << QStringList{};
        QTest::newRow("web address") << QStringList{"https://example.org/a.txt"} << "" << QStringList{};
        QTest::newRow("file URL of another host")
            << QStringList{"file://server%1/a.txt"} << "" << QStringList{};
        QTest::newRow("other scheme") << QStringList{"smb://server/share/a.txt"} << "" << QStringList{};
        QTest::newRow("localhost file URL is local")
            << QStringList{"file://localhost%1/a.txt"} << "" << QStringList{"a.txt"};
        // Foreign URLs and text do not spoil a drop that also has a local file. Only a.txt is
        // taken, and the drop is accepted.
        QTest::newRow("remote URLs left out beside local ones")
            << QStringList{"https://example.org/x", "file://server%1/a.txt", "file://%1/a.txt"} << "text"
            << QStringList{"a.txt"};
    }

    void dropRefusedUnlessFilesOrImage() {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The file really exists, so a refused row is refused for its URL and not because the file
        // is missing.
        makeFile(QStringLiteral("a.txt"));
        QList<QUrl> resolved;
        // replace changes the string in place, so it works on a copy of the row's value.
        for (const QString& url : urls)
            resolved << QUrl(QString(url).replace(QLatin1String("%1"), m_files->path()));
        QMimeData data;
        // URLs and text are set only when the row has some, so that the data does not offer a
        // format with nothing in it.
        if (!resolved.isEmpty())
            data.setUrls(resolved);
        if (!text.isEmpty())
            data.setText(text);

        // A row that expects no file expects refusal throughout: while hovering, as the reported
        // action, and in the number of announcements.
        const bool accepted = !expected.isEmpty();
        QCOMPARE(dragOver(&data), accepted);
        QCOMPARE(drop(&data), accepted ? Qt::CopyAction : Qt::IgnoreAction);
        QStringList want;
        for (const QString& name : expected)
            want << m_files->filePath(name);
        QCOMPARE(paths(shelfURLs()), want);
        QCOMPARE(drops(), accepted ? 1 : 0);
        QVERIFY(desktopFiles().isEmpty());
    }

    // Every way in takes the same paths: a drop, a paste, brimvale-send's service and the stored list.
    void hostileURLsReachNoShelf_data() {
        // The URL stays percent-encoded in the table. QUrl decodes it after the folder has been
        // filled in, so codes such as %0A reach the code under test as real characters.
        QTest::addColumn<QString>("url");    // "%1": the files folder, which holds a.txt and sub/
        QTest::addColumn<QString>("stored"); // empty when refused
        // In this row and the next two the path has no leading slash. It depends on the current
        // folder, and a command given the bare name could read it as an option.
        QTest::newRow("relative name read as tar's option") << "file:--checkpoint=1"
                                                            << "";
        QTest::newRow("relative name running a command") << "file:--checkpoint-action=exec=touch%20x"
                                                         << "";
        QTest::newRow("relative name") << "file:a.txt"
                                       << "";
        // Decoded, the path holds a NUL. System calls taking C strings would stop there and see
        // a.txt, while code working on the QString would see a path to cat.png.
        QTest::newRow("NUL cutting the path short") << "file://%1/a.txt%00/../sub/cat.png"
                                                    << "";
        QTest::newRow("line feed") << "file://%1/a%0A.txt"
                                   << "";
        QTest::newRow("delete") << "file://%1/a%7F.txt"
                                << "";
        // The path part alone names an existing file, yet a URL with a query is refused as a whole
        // instead of losing its query.
        QTest::newRow("query") << "file://%1/a.txt?x=1"
                               << "";
        // This URL is accepted, but what the shelf keeps is the plain path: /t/sub/../a.txt is
        // stored as /t/a.txt.
        QTest::newRow("climbs resolved") << "file://%1/sub/../a.txt"
                                         << "%1/a.txt";
        QTest::newRow("dot and double slash") << "file://%1/.//a.txt"
                                              << "%1/a.txt";
    }
    void hostileURLsReachNoShelf() {
        QFETCH(QString, url);
        QFETCH(QString, stored);
        makeFile(QStringLiteral("a.txt"));
        // The folder must exist, or the row that climbs out of sub would pass through a missing
        // folder.
        QVERIFY(QDir().mkpath(m_files->filePath(QStringLiteral("sub"))));
        const QUrl given(QString(url).replace(QLatin1String("%1"), m_files->path()));
        const QStringList expected =
            stored.isEmpty() ? QStringList()
                             : QStringList{QString(stored).replace(QLatin1String("%1"), m_files->path())};
        // Empties the shelf between two ways in. A file already on the shelf is not added again,
        // so without this the second way would seem to work without doing anything.
        const auto clearShelf = [this] {
            Shelf shelf = *m_manager->shelf(m_id);
            shelf.files.clear();
            m_manager->updateShelf(shelf);
        };

        QMimeData dropped;
        dropped.setUrls({given});
        drop(&dropped);
        QCOMPARE(paths(shelfURLs()), expected);
        clearShelf();

        // The clipboard takes ownership of the data, so it is made on the heap and never deleted
        // here. The dropped data above stays ours and can live on the stack.
        auto* pasted = new QMimeData;
        pasted->setUrls({given});
        QGuiApplication::clipboard()->setMimeData(pasted);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        // A URL that names no file here is pasted as what it is then, text, in a file of our own.
        QStringList taken = paths(shelfURLs());
        // Leaves out the text file a refused URL turns into. The slash after the folder keeps a
        // neighbouring folder with a longer name from matching.
        taken.removeIf(
            [](const QString& path) { return path.startsWith(AppPaths::pastedFiles() + QLatin1Char('/')); });
        QCOMPARE(taken, expected);
        clearShelf();

        // brimvale-send hands over paths, where a query has no place.
        if (!given.hasQuery()) {
            // The service takes plain paths, so the percent codes are decoded first. No shelf is
            // named in the call, and the test has only one where the file can turn up.
            SendToShelfService().sendToShelf({given.path(QUrl::FullyDecoded)});
            settle();
            QCOMPARE(paths(shelfURLs()), expected);
        }

        // Starts from a record the program wrote itself, so that the URL put in next is the only
        // unusual thing in it.
        QJsonObject record = *Shelf::create(QStringLiteral("Stored"), ShelfColorData::fromColor(Qt::red),
                                            QStringLiteral("tray"))
                                  .toJson();
        record.insert(QStringLiteral("files"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"),
                                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                             {QStringLiteral("url"), given.toString(QUrl::FullyEncoded)}}});
        const std::optional<Shelf> read = Shelf::fromJson(record);
        // Refusing the whole record and reading it without the file both count as refusal, since
        // each gives an empty list.
        QCOMPARE(read ? paths(shelfURLsOf(*read)) : QStringList(), expected);
    }

    void leavingTheWindowClearsTheTarget() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt")))});
        QVERIFY(dragOver(&data));
        // No drop follows, so the leave event alone has to take the highlight away.
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_view, &leave);
        QVERIFY(!m_view->isTargeted());
        QVERIFY(shelfURLs().isEmpty());
    }

    void sourceProposingMoveIsToldCopy() {
        // A file manager must never delete what the shelf only references.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt")))});
        // Both actions are on offer, so the copy reported back is the shelf's choice and not the
        // only one possible.
        QCOMPARE(drop(&data, Qt::MoveAction | Qt::CopyAction), Qt::CopyAction);
        QCOMPARE(shelfURLs().size(), 1);
    }

    void imageDataLandsOnTheDesktop_data() {
        QTest::addColumn<QStringList>("mimeTypes"); // offered, each with the same PNG-made bytes
        QTest::addColumn<QByteArray>("format");     // how the bytes are encoded
        QTest::addColumn<QString>("extension");

        QTest::newRow("png") << QStringList{"image/png"} << QByteArray("PNG") << "png";
        QTest::newRow("jpeg") << QStringList{"image/jpeg"} << QByteArray("JPEG") << "jpg";
        QTest::newRow("tiff") << QStringList{"image/tiff"} << QByteArray("TIFF") << "tiff";
        QTest::newRow("bmp") << QStringList{"image/bmp"} << QByteArray("BMP") << "bmp";
        QTest::newRow("webp") << QStringList{"image/webp"} << QByteArray("WEBP") << "webp";
        // An empty format makes the test send placeholder bytes. The row can then only pass if the
        // data is written through without being decoded.
        QTest::newRow("gif") << QStringList{"image/gif"} << QByteArray() << "gif";
        QTest::newRow("heic") << QStringList{"image/heic"} << QByteArray() << "heic";
        QTest::newRow("heif") << QStringList{"image/heif"} << QByteArray() << "heif";
        // PNG is offered first and HEIC still wins, so the choice follows the shelf's own ranking
        // and not the order of the offer. The next row does the same for WebP and JPEG.
        QTest::newRow("heic before png") << QStringList{"image/png", "image/heic"} << QByteArray() << "heic";
        QTest::newRow("webp before jpeg")
            << QStringList{"image/jpeg", "image/webp"} << QByteArray() << "webp";
        // Another kind of image is decoded and written as PNG, so that the bytes fit the name.
        QTest::newRow("other image") << QStringList{"image/x-portable-pixmap"} << QByteArray("PPM") << "png";
    }

    void imageDataLandsOnTheDesktop() {
        QFETCH(QStringList, mimeTypes);
        QFETCH(QByteArray, format);
        QFETCH(QString, extension);
        // Formats Qt cannot write here (gif, heic) travel as opaque bytes.
        const QByteArray bytes = format.isEmpty() ? QByteArray("opaque image bytes") : encoded(format);
        QMimeData data;
        // Each type carries the same bytes, so only the extension of the written file shows which
        // one was chosen.
        for (const QString& type : mimeTypes)
            data.setData(type, bytes);
        QCOMPARE(drop(&data), Qt::CopyAction);

        const QStringList written = desktopFiles();
        // init emptied the folder, so the single file here comes from this drop.
        QCOMPARE(written.size(), 1);
        // The name is a base, a run of digits, and eight uppercase hex digits taken from an id, as
        // in "Dropped Image 1767268800123-ABCDEF12.png".
        const QString pattern = QStringLiteral("^Dropped Image \\d+-[0-9A-F]{8}\\.%1$").arg(extension);
        QVERIFY2(QRegularExpression(pattern).match(written.first()).hasMatch(), qPrintable(written.first()));
        const QString path = AppPaths::desktop() + QLatin1Char('/') + written.first();
        QCOMPARE(paths(shelfURLs()), QStringList{path});
        QCOMPARE(drops(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The PPM was encoded anew, so only its decoded size can be compared. The other rows must
        // come through byte for byte, which also rules out a lossy second encoding.
        if (extension == QLatin1String("png") && format == "PPM")
            QCOMPARE(QImage::fromData(file.readAll()).size(), QSize(8, 6));
        else
            QCOMPARE(file.readAll(), bytes);
    }

    // A file manager may offer a file along with a picture of it. The file is then referenced
    // where it lies and no copy is written to the desktop.
    void filesWinOverImageData() {
        const QString a = makeFile(QStringLiteral("a.png"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(a)});
        data.setData(QStringLiteral("image/png"), encoded("PNG"));
        QCOMPARE(drop(&data), Qt::CopyAction);
        QCOMPARE(paths(shelfURLs()), QStringList{a});
        QVERIFY(desktopFiles().isEmpty());
    }

    void droppedImageNames_data() {
        // A null string becomes "no suggestion" below, while the row with spaces passes a real but
        // useless name. Both must end at the default.
        QTest::addColumn<QString>("suggested"); // null: none
        QTest::addColumn<QString>("expectedBase");

        QTest::newRow("no name") << QString() << "Dropped Image";
        QTest::newRow("spaces only") << "   "
                                     << "Dropped Image";
        QTest::newRow("extension removed") << " Holiday photo.jpeg\n"
                                           << "Holiday photo";
        // Nothing follows the dot, so there is no extension to remove and the name keeps its dot.
        QTest::newRow("only an extension-like name") << "photo."
                                                     << "photo.";
        // Only the last part of the path counts, so the suggestion cannot choose another folder:
        // "../../.config/autostart/evil.png" becomes "evil".
        QTest::newRow("path reduced to its last part") << "../../.config/autostart/evil.png"
                                                       << "evil";
        // Leading dots would make the file hidden, so they are removed together with the
        // extension.
        QTest::newRow("leading dots") << "...hidden.png"
                                      << "hidden";
        QTest::newRow("control characters") << QStringLiteral("a\u0001b\tc\u007fd.png") << "abcd";
        // These invisible characters change the order in which a name is displayed and could
        // disguise its ending. Without them, "invoice", "fdp" and "x" simply join up.
        QTest::newRow("bidirectional controls")
            << QStringLiteral("invoice\u202Efdp\u2066x\u2069\u200F.jpg") << "invoicefdpx";
        // The last part is "..", which leaves nothing once its dots are gone, so the default name
        // is used.
        QTest::newRow("nothing safe left") << "/.."
                                           << "Dropped Image";
    }

    void droppedImageNames() {
        QFETCH(QString, suggested);
        QFETCH(QString, expectedBase);
        const std::optional<QString> name = suggested.isNull() ? std::nullopt : std::optional(suggested);
        // Time and id are passed in, which makes the whole name predictable: the first eight
        // digits of the id in uppercase follow the milliseconds. The extension comes from the
        // image type, so even "evil.png" ends in ".jpg" here.
        const QString fileName = ShelfDropIntake::droppedImageFileName(
            name, QStringLiteral("public.jpeg"), std::nullopt, 1767268800123,
            QUuid(QStringLiteral("{abcdef12-3456-7890-abcd-ef1234567890}")));
        QCOMPARE(fileName, expectedBase + QStringLiteral(" 1767268800123-ABCDEF12.jpg"));
    }

    void suggestedNameOfADraggedWebImage() {
        QMimeData data;
        // The address is not a local file, so the image data is what gets saved. Its last path
        // part still supplies the name, without the query: "cat.webp?size=2" gives "cat".
        data.setUrls({QUrl(QStringLiteral("https://example.org/pics/cat.webp?size=2"))});
        data.setData(QStringLiteral("image/webp"), encoded("WEBP"));
        QCOMPARE(drop(&data), Qt::CopyAction);
        const QStringList written = desktopFiles();
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().startsWith(QLatin1String("cat ")) && written.first().endsWith(".webp"),
                 qPrintable(written.first()));
    }

    void longSuggestedNameFitsTheFileSystem() {
        QMimeData data;
        // Each é takes two bytes in UTF-8, so the suggestion is 600 bytes long before its
        // extension. Cutting it to 255 characters would still leave it too long.
        data.setData(QStringLiteral("application/x-moz-file-promise-dest-filename"),
                     QString(300, QChar(0x00e9)).toUtf8() + ".png");
        data.setData(QStringLiteral("image/png"), encoded("PNG"));
        QCOMPARE(drop(&data), Qt::CopyAction);
        const QStringList written = desktopFiles();
        QCOMPARE(written.size(), 1);
        // Linux file systems commonly limit a name to 255 bytes, not characters. The base has to
        // be shortened far enough to leave room for the time, the id and the extension.
        QVERIFY(written.first().toUtf8().size() <= 255);
        QVERIFY(written.first().endsWith(QLatin1String(".png")));
        QCOMPARE(shelfURLs().size(), 1);
    }

    // --- What the shelf already holds, and its limit ---

    void filesOnTheShelfAreNotAddedAgain() {
        const QString a = makeFile(QStringLiteral("a.txt"));
        const QString b = makeFile(QStringLiteral("b.txt"));
        m_manager->addFiles({QUrl::fromLocalFile(a)}, m_id);
        settle();
        // Moved since it was added: the shelf knows it by its bookmark too.
        const QString renamed = m_files->filePath(QStringLiteral("a-renamed.txt"));
        QVERIFY(QFile::rename(a, renamed));
        // Forgets whatever adding the first file posted, so that drops() counts only the drops
        // below.
        m_posted->clear();

        QMimeData onlyKnown;
        onlyKnown.setUrls({QUrl::fromLocalFile(renamed)});
        // The drop is accepted although nothing is added, so the source sees an ordinary copy.
        // With no new file there is no announcement either.
        QCOMPARE(drop(&onlyKnown), Qt::CopyAction);
        QCOMPARE(shelfURLs().size(), 1);
        QCOMPARE(drops(), 0);

        QMimeData mixed;
        // No file lies at the old path of a.txt any more, but the shelf still stores that path and
        // recognizes it. Only b.txt is new.
        mixed.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        drop(&mixed);
        QCOMPARE(paths(shelfURLs()), QStringList({a, b}));
        QCOMPARE(drops(), 1);
        // A drop from another program never marks a file as dropped back.
        QVERIFY(redroppedShelfFileIDs().isEmpty());
    }

    void perShelfLimit() {
        // With room for two, the three files are taken in drop order and the third is left out.
        // The two that fit are kept, so the drop is not refused as a whole.
        AppSettings::shared().setMaxFilesPerShelf(2);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("1"))),
                      QUrl::fromLocalFile(makeFile(QStringLiteral("2"))),
                      QUrl::fromLocalFile(makeFile(QStringLiteral("3")))});
        drop(&data);
        QCOMPARE(paths(shelfURLs()), QStringList({m_files->filePath(QStringLiteral("1")),
                                                  m_files->filePath(QStringLiteral("2"))}));
        // The setting outlives the manager, so it is put back here.
        AppSettings::shared().setMaxFilesPerShelf(0);
    }

    void redropsOnlyDuringOurOwnDrag() {
        const QString a = makeFile(QStringLiteral("a.txt"));
        const QString b = makeFile(QStringLiteral("b.txt"));
        // Both files are on the shelf beforehand, so the calls below can only differ in what they
        // mark as dropped back.
        m_manager->addFiles({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}, m_id);
        settle();
        const QList<ShelfFile> files = m_manager->shelf(m_id)->files;
        QCOMPARE(files.size(), 2);

        // Our drag carries only the first file; the second is named too but is not part of it.
        const QList<QUrl> handed = ShelfDropIntake::completeShelfDrop(
            m_id, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}, {files[0].id});
        QVERIFY(handed.isEmpty());
        // A file is marked only if it was dropped here and its id is among those our drag carries.
        // The second file meets just the first condition.
        QCOMPARE(redroppedShelfFileIDs(), QSet<QUuid>{files[0].id});
        QCOMPARE(drops(), 0);

        redroppedShelfFileIDs().clear();
        // With no ids given there is no drag of our own, so the same file is not marked this time.
        ShelfDropIntake::completeShelfDrop(m_id, {QUrl::fromLocalFile(a)}, {});
        QVERIFY(redroppedShelfFileIDs().isEmpty());
    }

    // Files renamed while the program was closed: a drop (and the screenshot check, over every shelf)
    // finds them through their bookmarks reading their folder once, not once per file.
    void manyMovedFilesAreLookedUpWithOneFolderRead() {
        QList<QUrl> urls;
        for (int i = 0; i < 100; ++i)
            urls << QUrl::fromLocalFile(makeFile(QStringLiteral("moved/before-%1.txt").arg(i)));
        m_manager->addFiles(urls, m_id);
        settle();
        QCOMPARE(m_manager->shelf(m_id)->files.size(), 100);
        // The files are renamed behind the manager's back. All 100 stored paths are now stale, and
        // only the bookmarks still lead to the files.
        for (int i = 0; i < 100; ++i)
            QVERIFY(QFile::rename(m_files->filePath(QStringLiteral("moved/before-%1.txt").arg(i)),
                                  m_files->filePath(QStringLiteral("moved/after-%1.txt").arg(i))));
        // This is the new name of the last file added, so a search in shelf order passes 99 other
        // stale entries before it matches.
        const QUrl last = QUrl::fromLocalFile(m_files->filePath(QStringLiteral("moved/after-99.txt")));

        int scans = 0;
        Bookmark::setFolderScanObserver([&scans](const QString&) { ++scans; });
        // The observer refers to the local counter. The guard is declared after it and so runs
        // first, also when a failed check returns early.
        const auto observed = qScopeGuard([] { Bookmark::setFolderScanObserver({}); });
        QVERIFY(ShelfIntake::isOnAnyShelf(m_manager->shelves(), last));
        QCOMPARE(scans, 1);
        // Each call is counted on its own. The drop must read the folder exactly once again, not
        // rely on the previous look.
        scans = 0;
        const QList<QUrl> handed = ShelfDropIntake::completeShelfDrop(m_id, {last}, {});
        QVERIFY(handed.isEmpty()); // already on the shelf, through its bookmark
        QCOMPARE(scans, 1);
    }

    void dropForAShelfThatWentStillAnnounces() {
        // The manager has never heard of this id. The file is still handed back to the caller, and
        // the announcement carries the id as given.
        const QUuid gone = QUuid::createUuid();
        const QList<QUrl> handed = ShelfDropIntake::completeShelfDrop(
            gone, {QUrl::fromLocalFile(makeFile(QStringLiteral("a")))}, {});
        QCOMPARE(handed.size(), 1);
        // The total is compared because drops() answers -1 for an announcement that names another
        // shelf.
        QCOMPARE(m_posted->size(), 1);
        QCOMPARE(m_posted->at(0).at(0).value<Notification>().uuid(), gone);
    }

    // --- Paste ---

    void pasteFilesAddsThemAndWritesNothing() {
        const QString a = makeFile(QStringLiteral("a.txt"));
        const QString b = makeFile(QStringLiteral("b.txt"));
        auto* data = new QMimeData;
        // The web address between the two files is left out, and the files keep their order. The
        // text is not saved, since there are files to take.
        data->setUrls(
            {QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(b)});
        data->setText(QStringLiteral("ignored"));
        QGuiApplication::clipboard()->setMimeData(data);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        QCOMPARE(paths(shelfURLs()), QStringList({a, b}));
        QVERIFY(privateTempFiles().isEmpty());
        QVERIFY(pastedFiles().isEmpty());
        // Unlike a drop, a paste of files posts nothing on the bus.
        QCOMPARE(m_posted->size(), 0);
    }

    // Pasted content outlives the session: it is kept in Brimvale's own data folder, named by the local
    // date and time, and leaves the disk when it leaves the shelf.
    void pasteImageWritesAPng() {
        QImage image(5, 4, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(image);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        const QString path =
            AppPaths::pastedFiles() + QStringLiteral("/Pasted Image %1.png").arg(localTime());
        // Checks that the folder lies under the user's data location, which is meant to last, and
        // not under a temporary one.
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QCOMPARE(paths(shelfURLs()), QStringList{path});
        QCOMPARE(QImage(path).size(), QSize(5, 4));
        // Pasted content may be private, so neither the group nor other users may read the file.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Asks the manager directly to delete the copy. The file was made by the paste, so here,
        // unlike with a dropped file, the one on disk may go.
        m_manager->deleteOwnedFileCopy(m_manager->shelf(m_id)->files.at(0));
        QVERIFY(!QFileInfo::exists(path));
    }

    void pasteTextTwiceInOneSecondKeepsBoth() {
        const QString first =
            AppPaths::pastedFiles() + QStringLiteral("/Pasted Text %1.txt").arg(localTime());
        // A name already in use gets a number before the extension, counting from 2.
        const QString second =
            AppPaths::pastedFiles() + QStringLiteral("/Pasted Text %1 2.txt").arg(localTime());
        QGuiApplication::clipboard()->setText(QStringLiteral("grüße"));
        ShelfPasteIntake::pasteIntoShelf(m_id);
        QGuiApplication::clipboard()->setText(QStringLiteral("second"));
        // There is no settle between the two pastes, so the second must find the first name taken
        // even though the first paste may not have finished.
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        QCOMPARE(paths(shelfURLs()), QStringList({first, second}));
        QFile a(first);
        QVERIFY(a.open(QIODevice::ReadOnly));
        // The non-ASCII letters show that the text is written as UTF-8.
        QCOMPARE(QString::fromUtf8(a.readAll()), QStringLiteral("grüße"));
        QFile b(second);
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("second"));
        QVERIFY(privateTempFiles().isEmpty());
    }

    // An image larger than Qt may hold is not lost without a word.
    void pasteOfAnImageTooLargeSaysSo() {
        // Has to exist before the paste, so that the warning is recorded here.
        FakeUserPrompts prompts;
        // The start of a PNG of 6000 × 6000 pixels is all it takes to be refused.
        const auto chunk = [](const QByteArray& type, const QByteArray& content) {
            const QByteArray typed = type + content;
            quint32 crc = 0xFFFFFFFFu;
            for (const char byte : typed) {
                crc ^= quint8(byte);
                // Takes the checksum one bit at a time. 0 minus the lowest bit is all ones when
                // that bit is set and zero otherwise, so the constant is mixed in only for a set
                // bit.
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            // PNG stores its numbers with the highest byte first, so a length of 16 becomes the
            // bytes 0, 0, 0, 16.
            const auto bigEndian = [](quint32 word) {
                const char bytes[] = {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
                return QByteArray(bytes, 4);
            };
            return bigEndian(quint32(content.size())) + typed + bigEndian(~crc);
        };
        // The checksums are right, so the file is not turned down as damaged before its size is
        // read. The pixel data is only a stub, because the size in the header is enough to refuse
        // the image.
        const QByteArray header = QByteArray::fromHex("89504e470d0a1a0a") +
                                  chunk("IHDR", QByteArray::fromHex("00001770000017700806000000")) +
                                  chunk("IDAT", QByteArray(16, '\0'));
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), header);
        // As the window system's clipboard offers an image.
        data->setData(QStringLiteral("application/x-qt-image"), header);
        QGuiApplication::clipboard()->setMimeData(data);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        // Neither the image nor its raw bytes may end up on the shelf by another route.
        QVERIFY(shelfURLs().isEmpty());
        QVERIFY(pastedFiles().isEmpty());
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings[0].first, QStringLiteral("The image could not be pasted"));
        QCOMPARE(prompts.warnings[0].second,
                 QStringLiteral("The image is too large to keep: 6000 \u00D7 6000 pixels."));
    }

    // A device, a file the kernel makes up, a FIFO or a name that is not UTF-8 reaches no shelf, by any
    // road; a drop and a paste say what was left out.
    void filesAShelfCannotHoldStayOut_data() {
        QTest::addColumn<QString>("url"); // %1: the files folder
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("sent"); // brimvale-send hands over text, which cannot hold such a name
        QTest::newRow("/dev/zero") << "file:///dev/zero"
                                   << "/dev/zero: a device or pipe" << true;
        QTest::newRow("/proc/self/environ")
            << "file:///proc/self/environ"
            << "/proc/self/environ: a system file under /proc, /sys or /dev" << true;
        QTest::newRow("a FIFO") << "file://%1/fifo"
                                << "%1/fifo: a device or pipe" << true;
        // The byte FF never occurs in valid UTF-8. No readable path can be shown for it, so the
        // message gives the URL in its encoded form.
        QTest::newRow("a name that is not UTF-8") << "file://%1/bad%FF.txt"
                                                  << "file://%1/bad%FF.txt: not valid UTF-8" << false;
    }
    void filesAShelfCannotHoldStayOut() {
        QFETCH(QString, url);
        QFETCH(QString, line);
        QFETCH(bool, sent);
        const QString folder = m_files->path();
        // Creates a real FIFO. Opening one for reading normally waits for a writer, so it has to
        // be recognized by its type before anyone opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600), 0);
        // The name as Qt would misread it belongs to another file.
        makeFile(QStringLiteral("bad\uFFFD.txt"), "another file");
        // Put together from bytes, because a QString cannot carry the invalid one.
        const QByteArray badName = QFile::encodeName(folder) + "/bad\xFF.txt";
        // QFile takes its name as a QString, so the file is made with the system call. O_EXCL
        // makes the call fail if the name is already there.
        const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Deletes the file by its exact bytes, also when a check below returns early.
        const auto removeBad = qScopeGuard([&] { ::unlink(badName.constData()); });
        const QUrl given(QString(url).replace(QLatin1String("%1"), folder));
        const QString expectedLine = QString(line).replace(QLatin1String("%1"), folder);
        FakeUserPrompts prompts;

        // The drop leaves ownership with the test, so this data is deleted here. The pasted data
        // further down goes to the clipboard.
        auto* dropped = new QMimeData;
        dropped->setUrls({given});
        drop(dropped);
        delete dropped;
        QVERIFY(shelfURLs().isEmpty());
        // One refused file gives one warning, and its text is the expected line and nothing more.
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings[0].first, ShelfDropIntake::refusedTitle());
        QCOMPARE(prompts.warnings[0].second, expectedLine);

        auto* pasted = new QMimeData;
        pasted->setUrls({given});
        QGuiApplication::clipboard()->setMimeData(pasted);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        QVERIFY(shelfURLs().isEmpty());
        QVERIFY(pastedFiles().isEmpty());
        // The fake keeps the drop's warning, so the one from the paste is the second.
        QCOMPARE(prompts.warnings.size(), 2);
        QCOMPARE(prompts.warnings[1].second, expectedLine);

        if (sent) {
            // The paths go through the bus's filter before they reach the service. Only the
            // outcome is checked, so either of the two may be the one that refuses.
            SendToShelfService().sendToShelf(
                ApplicationBus::acceptablePaths({given.path(QUrl::FullyDecoded)}));
            settle();
            QVERIFY(shelfURLs().isEmpty());
        }
    }

    void pasteOfNothingUsableChangesNothing() {
        auto* data = new QMimeData;
        // Data of an unknown type is not saved as a file merely because it is there.
        data->setData(QStringLiteral("application/x-unknown"), "abc");
        QGuiApplication::clipboard()->setMimeData(data);
        ShelfPasteIntake::pasteIntoShelf(m_id);
        // Empty text is the second useless case, and it must not leave an empty text file behind.
        QGuiApplication::clipboard()->setText(QString());
        ShelfPasteIntake::pasteIntoShelf(m_id);
        settle();
        QVERIFY(shelfURLs().isEmpty());
        QVERIFY(privateTempFiles().isEmpty());
    }

    // --- Keys and the shelf under the pointer ---

    void keysActOnTheShelfUnderThePointer_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("action"); // empty: passed on

        QTest::newRow("ctrl+v") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << "paste";
        // The parentheses are needed because << binds more tightly than |.
        QTest::newRow("ctrl+alt+v") << int(Qt::Key_V) << (Qt::ControlModifier | Qt::AltModifier) << "paste";
        // Shift turns the shortcut into a different one, which passes on, whereas Alt in the row
        // above still pastes.
        QTest::newRow("ctrl+shift+v") << int(Qt::Key_V) << (Qt::ControlModifier | Qt::ShiftModifier) << "";
        QTest::newRow("v") << int(Qt::Key_V) << Qt::KeyboardModifiers() << "";
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << "selectAll";
        QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << "quickLook";
        QTest::newRow("ctrl+space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                    << "quickLook";
        QTest::newRow("ctrl+c") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
    }

    void keysActOnTheShelfUnderThePointer() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, action);
        QStringList ran;
        ShelfKeyMonitor* monitor = m_view->keyMonitor();
        // Only these two actions are replaced. Paste keeps its built-in behaviour and is checked
        // by the file it puts on the shelf.
        monitor->setSelectAllAction([&] { ran << QStringLiteral("selectAll"); });
        monitor->setQuickLookAction([&] { ran << QStringLiteral("quickLook"); });
        QGuiApplication::clipboard()->setText(QStringLiteral("from the keyboard"));

        // Pointer over no shelf: everything passes on.
        QVERIFY(!sendKey(m_view, key, modifiers));
        QVERIFY(ran.isEmpty());

        hover(m_view);
        QCOMPARE(ShelfKeyMonitor::currentPasteTargetShelfID(), std::optional(m_id));
        // A row with an action expects the key to be taken. One without expects it to pass on,
        // even with the pointer over the shelf.
        QCOMPARE(sendKey(m_view, key, modifiers), !action.isEmpty());
        settle();
        if (action == QLatin1String("paste")) {
            QCOMPARE(shelfURLs().size(), 1);
            QVERIFY(shelfURLs().first().fileName().startsWith(QLatin1String("Pasted Text ")));
        } else {
            QCOMPARE(ran, action.isEmpty() ? QStringList() : QStringList{action});
            QVERIFY(shelfURLs().isEmpty());
        }
    }

    // The test installs neither a select-all nor a quick-look action. The keys still count as
    // handled over a shelf, so they do not reach other widgets.
    void keysWithoutAnActionAreStillTaken() {
        hover(m_view);
        QVERIFY(sendKey(m_view, Qt::Key_A, Qt::ControlModifier));
        QVERIFY(sendKey(m_view, Qt::Key_Space, Qt::NoModifier));
    }

    // Every shelf window's keys go through one application filter, to the shelf under the pointer, whichever
    // window has the keyboard.
    void keysReachTheShelfUnderThePointerAmongMany_data() {
        // hovered and sentTo are positions in the list of windows: 0 is the test's own, 1 is shelf
        // B and 2 is shelf C.
        QTest::addColumn<int>("hovered"); // -1: over no shelf
        QTest::addColumn<int>("sentTo");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("ran");
        QTest::newRow("ctrl+v over the second, keyboard in the first")
            << 1 << 0 << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << "1 paste";
        QTest::newRow("space over the third")
            << 2 << 2 << int(Qt::Key_Space) << Qt::KeyboardModifiers() << "2 quickLook";
        QTest::newRow("ctrl+a over the first, keyboard in the third")
            << 0 << 2 << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier) << "0 selectAll";
        QTest::newRow("ctrl+c over the second")
            << 1 << 1 << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
        QTest::newRow("space over no shelf")
            << -1 << 1 << int(Qt::Key_Space) << Qt::KeyboardModifiers() << "";
    }
    void keysReachTheShelfUnderThePointerAmongMany() {
        QFETCH(int, hovered);
        QFETCH(int, sentTo);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, ran);
        // Owns the two extra windows and closes them when the test ends, before cleanup deletes
        // the first.
        std::vector<std::unique_ptr<ShelfWindowView>> others;
        QList<ShelfWindowView*> views{m_view};
        for (const char* name : {"B", "C"}) {
            const Shelf shelf = Shelf::create(QString::fromLatin1(name), ShelfColorData::fromColor(Qt::red),
                                              QStringLiteral("tray"));
            m_manager->appendShelf(shelf);
            others.push_back(std::make_unique<ShelfWindowView>(shelf.id));
            others.back()->show();
            views << others.back().get();
        }
        QStringList actions;
        for (int i = 0; i < views.size(); ++i) {
            ShelfKeyMonitor* monitor = views[i]->keyMonitor();
            // Makes a callback labelled with its window, such as "1 paste". The number is captured
            // by value, because the loop variable moves on before any callback runs.
            const auto record = [&actions, i](const char* what) {
                return [&actions, i, what] {
                    actions << QStringLiteral("%1 %2").arg(i).arg(QLatin1String(what));
                };
            };
            // Paste is replaced here too, so a row that pastes records its label and writes no
            // file.
            monitor->setPasteAction(record("paste"));
            monitor->setSelectAllAction(record("selectAll"));
            monitor->setQuickLookAction(record("quickLook"));
        }
        const QList<QObject*> filters =
            qApp->findChildren<QObject*>(QStringLiteral("shelfKeyMonitor"), Qt::FindDirectChildrenOnly);
        // Three windows share one filter object. With a filter each, a single key press could be
        // handled more than once.
        QCOMPARE(filters.size(), 1);

        if (hovered >= 0)
            hover(views[hovered]);
        // The key goes to the window holding the keyboard, but the label recorded must be that of
        // the hovered one.
        QCOMPARE(sendKey(views[sentTo], key, modifiers), !ran.isEmpty());
        QCOMPARE(actions, ran.isEmpty() ? QStringList() : QStringList{ran});
        // The extra shelves' windows are about to close, so the target must not go on naming one
        // of them.
        ShelfKeyMonitor::currentPasteTargetShelfID().reset();
    }

    void textInputKeepsItsKeys() {
        // Renaming a shelf must still take a space and paste into the field.
        QWidget other;
        auto* field = new QLineEdit(&other);
        other.show();
        // A widget gets the keyboard focus only in an active window, and activation may take a
        // moment, hence the waiting comparison below.
        QApplication::setActiveWindow(&other);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        int quickLooks = 0;
        m_view->keyMonitor()->setQuickLookAction([&] { ++quickLooks; });
        // The pointer is over the shelf while the keyboard is in the field, the one case where
        // both could claim the key.
        hover(m_view);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(field, Qt::Key_Space);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        settle();
        // The space was typed first and the paste came after it, so both keys reached the field,
        // in order.
        QCOMPARE(field->text(), QStringLiteral(" pasted"));
        QCOMPARE(quickLooks, 0);
        QVERIFY(shelfURLs().isEmpty());
    }

    void otherShelfWindowKeepsTheTargetItTook() {
        const Shelf second =
            Shelf::create(QStringLiteral("B"), ShelfColorData::fromColor(Qt::red), QStringLiteral("tray"));
        m_manager->appendShelf(second);
        ShelfWindowView other(second.id);
        other.show();
        // The manager is handed the address of a local window, so it has to be unregistered again
        // before the test ends.
        ShelfTuckManager::shared().registerWindow(second.id, &other);
        // Makes the first shelf active, so the check below can only pass if entering the second
        // window changes it.
        ShelfTuckManager::shared().setActiveShelfID(m_id);

        hover(m_view);
        // The second window is entered before the first is left, which is the order the test is
        // about.
        hover(&other);
        QCOMPARE(ShelfTuckManager::shared().activeShelfID(), std::optional(second.id));
        QEvent leave(QEvent::Leave);
        // This late leave comes from a window that no longer holds the target, so it must not
        // clear it. Only a leave from the second window does, as the next step shows.
        QApplication::sendEvent(m_view, &leave);
        QCOMPARE(ShelfKeyMonitor::currentPasteTargetShelfID(), std::optional(second.id));
        QApplication::sendEvent(&other, &leave);
        QCOMPARE(ShelfKeyMonitor::currentPasteTargetShelfID(), std::nullopt);
        ShelfTuckManager::shared().unregisterWindow(second.id);
    }
};

// Supplies main with a QApplication, which the windows need. The moc file is included after the
// class because a class with Q_OBJECT defined in a source file needs its generated code in the
// same unit.
QTEST_MAIN(TestShelfIntake)
#include "tst_shelfintake.moc"
