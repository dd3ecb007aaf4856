// The clipboard actions of a shelf file on a real X server, read back by another program (xclip), Open
// handing the file to the desktop's opener, and the file menu as the server shows it in every theme
// (saved as PNGs in the build folder).
#include "DesktopBackdrop.h"
#include "KeptPicture.h"
#include "OwnDesktopEntries.h"
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/ShelfFileActions.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Reads the clipboard as a separate X client would, asking for one target format. The result is
// empty if xclip cannot start or prints nothing.
QByteArray xclip(const QString& target) {
    QProcess process;
    process.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    // xclip asks this process for the data: keep serving it while waiting.
    QDeadlineTimer deadline(10000);
    // waitForFinished() would not do here: it runs no event loop, so xclip's request would go
    // unanswered and both sides would wait. The loop ends when xclip exits or after 10 seconds.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return process.readAllStandardOutput();
}

// False means the file could not be opened. The content reaches the disk when the local QFile
// closes on return, so callers can use the path at once.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return true;
}
} // namespace

Q_DECLARE_METATYPE(AppTheme)

class TestFileActionsX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by movedFile() and overwritten by its next call, so a test reads it for the file it made
    // last.
    QString m_now;

    // A file added as "old name.txt" and renamed on disk since (to m_now): the actions use where it is
    // now.
    ShelfFile movedFile() {
        // A new folder for each call keeps the fixed file names of different tests from colliding.
        const QDir folder(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        folder.mkpath(QStringLiteral("."));
        const QString before = folder.filePath(QStringLiteral("old name.txt"));
        writeFile(before, "x");
        // Built while the file still has its old name: the URL keeps that path, which is gone
        // after the rename, and the bookmark is what is left to lead to the new one. Creating it
        // after the rename would find no file at that path.
        ShelfFile file{QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt,
                       Bookmark::create(before)};
        // The spaces and the # tell a path from a URL. Encoded, the name reads
        // new%20name%20%231.txt, and an unescaped # would cut the URL off at a fragment.
        m_now = folder.filePath(QStringLiteral("new name #1.txt"));
        QFile::rename(before, m_now);
        return file;
    }

private Q_SLOTS:
    void initTestCase() {
        // On another platform plugin the clipboard would not live on the X server, and xclip could
        // not read it.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(useOwnDesktopEntries());
    }

    void fileMenuInEveryTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<bool>("selection");
        // Two rows for each theme, one with a single file and one with a selection. The theme name
        // comes last in the tag, after a space, because the picture's file name is cut from there.
        for (const auto& entry : RawEnumTraits<AppTheme>::cases) {
            const QString theme = QString::fromUtf16(entry.second);
            QTest::newRow(qPrintable(QStringLiteral("one file, ") + theme)) << entry.first << false;
            QTest::newRow(qPrintable(QStringLiteral("selection, ") + theme)) << entry.first << true;
        }
    }
    void fileMenuInEveryTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, selection);
        ShelfManager manager;
        // Starts every row without shelves, so those added below are the only ones.
        manager.setShelves({});
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        for (const QString& name :
             {QStringLiteral("Quarterly report.pdf"), QStringLiteral("Meeting notes.txt"),
              QStringLiteral("Sunset at the harbour.jpg")}) {
            writeFile(m_dir.filePath(name), "x");
            shelf.files.append(
                ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(m_dir.filePath(name)), {}, {}});
        }
        manager.appendShelf(shelf);
        manager.appendShelf(Shelf::create(QStringLiteral("Photos"), ShelfColorData::fromColor(Qt::red),
                                          QStringLiteral("photo")));
        const std::unique_ptr<QWidget> backdrop = showDesktopBackdrop();
        QVERIFY(backdrop);
        AppSettings::shared().setTheme(theme);
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(700, 300), DesktopScreens::primaryGeometry());
        // Made after the manager and the backdrop, and so destroyed before them when the slot
        // returns, early returns from failed checks included.
        const std::unique_ptr<ShelfWindowView> view = std::make_unique<ShelfWindowView>(shelf.id);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        ShelfFileArea* area = view->fileArea();
        // The menu is opened on the first file in both cases. What differs is this selection,
        // which must be in place beforehand for the menu to speak of three files.
        if (selection)
            area->selection()->setSelectedIDs({shelf.files[0].id, shelf.files[1].id, shelf.files[2].id});
        area->showFileContextMenu(shelf.files[0], view->mapToGlobal(QPoint(60, 70)));
        // The menu is looked up by object name among the file area's children. The QPointer turns
        // null should the menu be deleted while the test still waits on it.
        QPointer<QMenu> menu = area->findChild<QMenu*>(QStringLiteral("fileContextMenu"));
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu.data()));
        // An exposed window is on the screen but may not have finished painting, so the picture
        // waits a little longer.
        QTest::qWait(150);
        const QRect around = menu->frameGeometry().united(view->frameGeometry()).adjusted(-20, -20, 20, 20);
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                                .toImage();
        // The last word of the row's tag becomes the end of the file name: for a theme called
        // dark, "selection, dark" gives filemenu-selection-dark.png. It is saved before the checks
        // below, so a failing row still leaves its picture.
        QVERIFY(KeptPicture::keep(
            shot, QStringLiteral("filemenu-%1-%2.png")
                      .arg(selection ? QStringLiteral("selection") : QStringLiteral("one"),
                           QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1))));
        // Whole on the screen, and no entry cut short.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(menu->frameGeometry()));
        const QLabel* header = menu->findChild<QLabel*>(QStringLiteral("fileMenuHeader"));
        QVERIFY(header);
        // A label narrower than its size hint would show its text cut off.
        QVERIFY(header->width() >= header->sizeHint().width());
        QCOMPARE(header->text(),
                 selection ? QStringLiteral("3 Files Selected") : QStringLiteral("Quarterly report.pdf"));
        // Separators have no text, and the first entry is left out because the header was measured
        // through its own label above.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action == menu->actions().constFirst())
                continue;
            const int textWidth = menu->fontMetrics().horizontalAdvance(action->text());
            // Strictly wider, as a row needs room for margins besides the bare text.
            QVERIFY2(menu->actionGeometry(action).width() > textWidth, qPrintable(action->text()));
        }
        menu->close();
        view->close();
    }

    void copyFileOffersTheFileToFileManagers() {
        const ShelfFile file = movedFile();
        const QUrl now = QUrl::fromLocalFile(m_now);
        ShelfFileActions::copyFileToPasteboard(file);
        // Trimmed because lines of a uri-list end in a line break, which is not part of the URL.
        QCOMPARE(xclip(QStringLiteral("text/uri-list")).trimmed(), now.toEncoded());
        // Compared untrimmed: this format is the word copy, a newline and the URL, with nothing
        // after it.
        QCOMPARE(xclip(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + now.toEncoded());
    }

    void copyPathOffersPlainText() {
        const ShelfFile file = movedFile();
        ShelfFileActions::copyPathToPasteboard(file);
        // The bare path is expected here, with its spaces and # as they are on disk, not the
        // encoded form that the file managers get.
        QCOMPARE(QString::fromUtf8(xclip(QStringLiteral("UTF8_STRING"))), m_now);
    }

    void openHandsTheFileToTheDesktopOpener() {
        // The opener a generic desktop has on its PATH, standing in here as a recorder.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString record = m_dir.filePath(QStringLiteral("opened"));
        // The script writes its first argument to a .tmp file and then renames it. The record thus
        // appears in one step, already complete, and the wait below can go by its existence alone.
        QVERIFY(writeFile(bin + QStringLiteral("/xdg-open"),
                          "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.toUtf8() + ".tmp\"\nmv \"" +
                              record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n"));
        // The owner needs read permission as well as execute, since /bin/sh has to read the
        // script.
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
        // Put in front of the old PATH so that this xdg-open is found before an installed one, and
        // set before openFile() does its lookup. The change lasts for the rest of the process.
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        const ShelfFile file = movedFile();
        ShelfFileActions::openFile(file);
        QTRY_VERIFY(QFile::exists(record));
        QFile opened(record);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QString got = QString::fromUtf8(opened.readAll());
        // fromUserInput() takes a file URL as well as an absolute path, so the test passes
        // whichever of the two the opener is given, as long as it names the renamed file.
        QCOMPARE(QUrl::fromUserInput(got).toLocalFile(), m_now);
    }
};

QTEST_MAIN(TestFileActionsX11)
#include "tst_fileactions_x11.moc"
