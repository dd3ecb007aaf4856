// The file menu of a shelf, built for real over a real shelf manager: its entries per case as the user
// reads them, what its commands act on, and "Open With" from desktop entries in the test's own HOME.
#include "MenuActions.h"
#include "OwnDesktopEntries.h"
#include "model/ShelfManager.h"
#include "platform/DesktopEntries.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfFileListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include <memory>

namespace {
// The menu as the user reads it: one line per entry, "---" for a divider, "(off) " before a disabled
// command, a submenu's entries after " > " joined by " | ". The caption is no command.
QStringList describe(const QMenu* menu) {
    // Actions are read in menu order, so the result checks positions as well as texts, and
    // adjacent dividers each get a line of their own. For a file in a shelf of three, the zip
    // entry reads `Zip… > Zip "report.pdf" | Zip All 3 Files in Shelf`.
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("---");
            continue;
        }
        // The caption is a QWidgetAction and is disabled, so without this exemption every expected
        // list would have to begin with "(off) ".
        const bool caption = qobject_cast<const QWidgetAction*>(action);
        QString line =
            (action->isEnabled() || caption ? QString() : QStringLiteral("(off) ")) + action->text();
        if (const QMenu* sub = action->menu())
            line += QStringLiteral(" > ") + describe(sub).join(QStringLiteral(" | "));
        lines << line;
    }
    return lines;
}

// Rows fill this by position, so the member order is part of the test data: Switches{true, true,
// false, false, true} leaves only flatten and convert off. Switches{} means everything on.
struct Switches {
    bool zip = true, rename = true, flatten = true, convert = true, send = true;
};
} // namespace

// QTest::addColumn and QFETCH need the type registered. The macro specialises a Qt template, so it
// must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Switches)

class TestShelfFileContextMenu final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order of declaration: the area goes before the manager, the
    // manager before the scheduler, and the directory with the files last. cleanup() keeps the
    // same order.
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<ShelfFileArea> m_area;
    QUuid m_id;

    // Returns a copy of the list as it is now, so a result kept from before a command can be
    // compared with the shelf after it.
    QList<ShelfFile> files() const { return m_manager->shelf(m_id)->files; }
    // Replaces the content of the shelf under test. Every call gives the files new ids, so
    // select() and menuFor() have to come after it. QVERIFY leaves a function with a plain return,
    // which is why the helpers that use it return void.
    void setFiles(const QStringList& names) {
        // This is a copy; the manager learns of the new files only through updateShelf() below.
        Shelf s = *m_manager->shelf(m_id);
        s.files.clear();
        for (const QString& name : names) {
            const QString path = m_dir.filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Name and content agree on the type, so a .txt file is plain text whichever of the
            // two is looked at.
            file.write(name.endsWith(QLatin1String(".txt")) ? "text" : "%PDF-1.4\n\x01\x02");
            s.files.append(
                ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
        }
        QVERIFY(m_manager->updateShelf(s));
    }
    // Gives "Send to Shelf…" a target; with a single shelf the entry is left out. The ampersand in
    // the name checks escaping, so the menu has to show "Photos && Co".
    void addOtherShelf() {
        m_manager->appendShelf(Shelf::create(QStringLiteral("Photos & Co"),
                                             ShelfColorData::fromColor(Qt::red), QStringLiteral("photo")));
    }
    // The caller owns the menu and must let it go before cleanup() destroys the area. The row
    // counts files in shelf order, from 0.
    std::unique_ptr<QMenu> menuFor(int clicked) {
        return std::unique_ptr<QMenu>(m_area->fileContextMenu(files().at(clicked)));
    }
    // Turns rows into ids and replaces the whole selection, so an empty list clears it.
    void select(const QList<int>& rows) {
        QSet<QUuid> ids;
        for (int row : rows)
            ids.insert(files().at(row).id);
        m_area->selection()->setSelectedIDs(ids);
    }
    // Desktop entries for plain text under $XDG_DATA_HOME/applications, "Editor 1" the default.
    void installTextEditors(int count) {
        // This path lies in the test's own HOME only after initTestCase() has run.
        const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(apps));
        for (int i = 1; i <= count; ++i) {
            QFile entry(apps + QStringLiteral("/brimvale-editor%1.desktop").arg(i));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            // arg() replaces %1 alone; %f is no place marker for it and reaches the file
            // unchanged, as the field code for the opened file.
            entry.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor %1\nExec=/bin/true %f\n"
                               "MimeType=text/plain;\n")
                    .arg(i)
                    .toUtf8());
        }
        // The index the desktop's update-desktop-database writes, which GIO reads to offer applications.
        QFile cache(apps + QStringLiteral("/mimeinfo.cache"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // Entries are listed by rising number, for two of them
        // "brimvale-editor1.desktop;brimvale-editor2.desktop;". The order expected after the
        // default in the "Open With" test follows this list.
        QByteArray editors;
        for (int i = 1; i <= count; ++i)
            editors += "brimvale-editor" + QByteArray::number(i) + ".desktop;";
        cache.write("[MIME Cache]\ntext/plain=" + editors + "\n");
        // Closed by hand because the object lives on through the wait below, and unflushed content
        // would not be on disk for GIO to read. Each entry file above is closed by the end of its
        // loop pass.
        cache.close();
        QFile list(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The default is the entry numbered 9, so count must be at least 9 or the wait below runs
        // into its timeout. Being last in the cache, it can come first only through this setting.
        list.write("[Default Applications]\ntext/plain=brimvale-editor9.desktop;\n");
        list.close();
        // GIO sees new entries through its file monitors, a moment later.
        const auto offered = [count] {
            const QList<DesktopEntries::Application> apps =
                DesktopEntries::applicationsForMimeType(QStringLiteral("text/plain"));
            // Only the test's own entries are counted, so other applications for plain text do not
            // disturb the number.
            int editors = 0;
            for (const DesktopEntries::Application& app : apps)
                editors += app.id.startsWith(QLatin1String("brimvale-editor"));
            // The count is checked first: with a count above zero, a match proves that the list is
            // not empty before constFirst() reads it.
            return editors == count && apps.constFirst().id == QLatin1String("brimvale-editor9.desktop");
        };
        // The macro evaluates offered() again and again and runs the event loop in between, for up
        // to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(offered(), 10'000);
    }

private Q_SLOTS:
    // Runs once before the first init(). If it fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(useOwnDesktopEntries()); }

    // Runs before every data row, not just every function, so each row starts with one empty shelf
    // and no selection carried over.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        m_manager->setShelves({}); // what an earlier test function stored
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        m_area = std::make_unique<ShelfFileArea>(m_id);
        // The settings object is shared by the whole process, and entries() switches features off
        // in it; without this reset those values would reach later rows and functions.
        AppSettings& settings = AppSettings::shared();
        settings.setShowZipFeature(true);
        settings.setShowBatchRenameFeature(true);
        settings.setShowFlattenFeature(true);
        settings.setShowConvertFeature(true);
        settings.setShowSendToShelfFeature(true);
    }

    void cleanup() {
        m_area.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    void entries_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<Switches>("switches");
        QTest::addColumn<bool>("otherShelf");
        QTest::addColumn<QStringList>("expected");

        const QStringList three{"report.pdf", "b.pdf", "c.pdf"};
        // The part common to every one-file menu. "Open With" is absent because nothing is
        // installed here that opens a PDF.
        const QStringList fileBlock{"---",       "Quick Look", "Open", "---", "Reveal in File Manager",
                                    "Copy File", "Copy Path",  "---"};
        // Three rows share this list: with fewer than two files selected, the menu is about the
        // clicked file, whatever the selection holds.
        const QStringList single =
            QStringList{"report.pdf"} + fileBlock +
            QStringList{"Zip… > Zip \"report.pdf\" | Zip All 3 Files in Shelf",
                        "Rename… > Rename \"report.pdf\" | Rename All 3 Files in Shelf",
                        "Flatten to Folder… > Flatten \"report.pdf\" | Flatten All 3 Files in Shelf",
                        "Convert… > Convert \"report.pdf\" | Convert All 3 Files in Shelf",
                        "Send to Shelf… > Photos && Co",
                        "---",
                        "Remove \"report.pdf\" from Shelf",
                        "Move \"report.pdf\" to Trash"};
        QTest::newRow("one file, none selected")
            << three << QList<int>{} << 0 << Switches{} << true << single;
        QTest::newRow("one file, it alone selected")
            << three << QList<int>{0} << 0 << Switches{} << true << single;
        QTest::newRow("one file, another selected")
            << three << QList<int>{2} << 0 << Switches{} << true << single;
        // From two selected files on, the menu is about the selection even when the click lands
        // outside it. The entries that need a single file, from "Quick Look" to "Copy Path", drop
        // out.
        QTest::newRow("three selected, an unselected file clicked")
            << QStringList{"report.pdf", "b.pdf", "c.pdf", "d.pdf"} << QList<int>{1, 2, 3} << 0 << Switches{}
            << true
            << QStringList{"3 Files Selected",
                           "---",
                           "Zip 3 Selected Files…",
                           "Rename 3 Selected Files…",
                           "Flatten 3 Selected to Folder…",
                           "Convert 3 Selected Files…",
                           "Send 3 Selected to Shelf… > Photos && Co",
                           "---",
                           "Remove 3 Selected from Shelf",
                           "Move 3 Selected to Trash"};
        // With one file the "All … Files in Shelf" entries vanish, and sending does too, although
        // its switch is on, because there is no other shelf.
        QTest::newRow("a shelf of one file")
            << QStringList{"report.pdf"} << QList<int>{} << 0 << Switches{} << false
            << QStringList{"report.pdf"} + fileBlock +
                   QStringList{"Zip… > Zip \"report.pdf\"",
                               "Rename… > Rename \"report.pdf\"",
                               "Flatten to Folder… > Flatten \"report.pdf\"",
                               "Convert… > Convert \"report.pdf\"",
                               "---",
                               "Remove \"report.pdf\" from Shelf",
                               "Move \"report.pdf\" to Trash"};
        // fileBlock already ends in a divider, so two stand side by side once the tools between
        // them are gone. QMenu by default draws such neighbours as one, but describe() lists both.
        QTest::newRow("tools and sending switched off")
            << three << QList<int>{} << 0 << Switches{false, false, false, false, false} << true
            << QStringList{"report.pdf"} + fileBlock +
                   QStringList{"---", "Remove \"report.pdf\" from Shelf", "Move \"report.pdf\" to Trash"};
        // Sending is switched on here, yet no entry is expected, since no second shelf exists. The
        // clicked row 2 is again outside the selection.
        QTest::newRow("selection with only archive and rename on")
            << three << QList<int>{0, 1} << 2 << Switches{true, true, false, false, true} << false
            << QStringList{"2 Files Selected",         "---", "Zip 2 Selected Files…",
                           "Rename 2 Selected Files…", "---", "Remove 2 Selected from Shelf",
                           "Move 2 Selected to Trash"};
        // A single "&" in an action's text marks a shortcut letter and would not be shown, so the
        // name has to be doubled in the caption and in every command.
        QTest::newRow("an ampersand in the name")
            << QStringList{"R&D.pdf"} << QList<int>{} << 0 << Switches{true, false, false, false, true}
            << false
            << QStringList{"R&&D.pdf"} + fileBlock +
                   QStringList{"Zip… > Zip \"R&&D.pdf\"", "---", "Remove \"R&&D.pdf\" from Shelf",
                               "Move \"R&&D.pdf\" to Trash"};
    }
    void entries() {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(Switches, switches);
        QFETCH(bool, otherShelf);
        QFETCH(QStringList, expected);
        setFiles(names);
        if (otherShelf)
            addOtherShelf();
        // Must follow setFiles(), which creates the ids, and precede menuFor(), which builds the
        // menu from the current selection and switches.
        select(selected);
        AppSettings& settings = AppSettings::shared();
        settings.setShowZipFeature(switches.zip);
        settings.setShowBatchRenameFeature(switches.rename);
        settings.setShowFlattenFeature(switches.flatten);
        settings.setShowConvertFeature(switches.convert);
        settings.setShowSendToShelfFeature(switches.send);
        const std::unique_ptr<QMenu> menu = menuFor(clicked);
        QCOMPARE(describe(menu.get()), expected);
        // The header is a caption, not a command.
        QVERIFY(!menu->actions().constFirst()->isEnabled());
    }

    void commandsActOnTheirForm_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("command");
        // "left" and "stillSelected" both hold rows of the original four files, not of the
        // shortened list. The click is on row 0 in every case.
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QList<int>>("stillSelected");
        // One selected file is not enough for the selection form, so the clicked a.pdf goes and
        // d.pdf, row 3, stays selected.
        QTest::newRow("one file with another selected")
            << QList<int>{3} << QStringLiteral("Remove \"a.pdf\" from Shelf") << QList<int>{1, 2, 3}
            << QList<int>{3};
        QTest::newRow("selection, clicked file not in it")
            << QList<int>{1, 3} << QStringLiteral("Remove 2 Selected from Shelf") << QList<int>{0, 2}
            << QList<int>{};
        // The command sits inside the "Send to Shelf…" submenu, so the lookup has to reach below
        // the top level. Rows 1 and 2 leave the shelf, and their ids leave the selection with
        // them.
        QTest::newRow("selection sent to another shelf")
            << QList<int>{1, 2} << QStringLiteral("Photos && Co") << QList<int>{0, 3} << QList<int>{};
        QTest::newRow("one file sent, selection kept")
            << QList<int>{2} << QStringLiteral("Photos && Co") << QList<int>{1, 2, 3} << QList<int>{2};
    }
    void commandsActOnTheirForm() {
        QFETCH(QList<int>, selected);
        QFETCH(QString, command);
        QFETCH(QList<int>, left);
        QFETCH(QList<int>, stillSelected);
        setFiles({"a.pdf", "b.pdf", "c.pdf", "d.pdf"});
        addOtherShelf();
        // Kept from before the command, as removed files could no longer be looked up in the shelf
        // for their ids and paths.
        const QList<ShelfFile> before = files();
        select(selected);
        const std::unique_ptr<QMenu> menu = menuFor(0);
        QAction* action = findMenuAction(menu.get(), command);
        QVERIFY2(action, qPrintable(describe(menu.get()).join(QLatin1Char('\n'))));
        action->trigger();
        QList<ShelfFile> expected;
        for (int i : left)
            expected << before[i];
        // Compares order too: the files that remain must keep their sequence.
        QCOMPARE(files(), expected);
        QSet<QUuid> ids;
        for (int i : stillSelected)
            ids.insert(before[i].id);
        QCOMPARE(m_area->selection()->selectedIDs(), ids);
        // Goes through all four files, including those taken off the shelf: removing or sending
        // changes shelves and must leave the disk alone.
        for (const ShelfFile& f : before)
            QVERIFY(QFile::exists(f.url.toLocalFile()));
    }

    void secondaryClickOpensTheMenuOfThatFile_data() {
        QTest::addColumn<int>("row"); // -1: below the last file
        QTest::addColumn<QString>("header");
        QTest::newRow("second file") << 1 << QStringLiteral("b.pdf");
        QTest::newRow("no file there") << -1 << QString();
    }
    void secondaryClickOpensTheMenuOfThatFile() {
        QFETCH(int, row);
        QFETCH(QString, header);
        setFiles({"a.pdf", "b.pdf"});
        // Tall enough to leave free space below two files, which the "no file there" row clicks
        // on.
        m_area->resize(300, 200);
        m_area->show();
        QListView* list = m_area->fileView();
        // Both positions are in viewport coordinates, as the event is sent to the viewport: three
        // pixels above its lower edge for a miss, the middle of the item for a hit.
        const QPoint pos = row < 0 ? QPoint(20, list->viewport()->height() - 3)
                                   : list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        // sendEvent() returns only when the handler is done, so the menu must be opened without
        // blocking; one run through exec() would hold the test here.
        QApplication::sendEvent(list->viewport(), &event);
        // This menu is a child of the area and is found by its object name, so unlike one from
        // menuFor() it is not the test's to delete.
        QMenu* menu = m_area->findChild<QMenu*>(QStringLiteral("fileContextMenu"));
        if (header.isEmpty()) {
            QVERIFY(!menu);
            return;
        }
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->actions().constFirst()->text(), header);
        menu->close();
    }

    void openWithListsTheFirstSixDefaultFirst() {
        // Nine are installed so that the limit of six shows.
        installTextEditors(9);
        setFiles({"notes.txt", "report.pdf"});
        QStringList apps;
        const std::unique_ptr<QMenu> menu = menuFor(0);
        QAction* openWith = findMenuAction(menu.get(), QStringLiteral("Open With"));
        QVERIFY(openWith && openWith->menu());
        for (const QAction* action : openWith->menu()->actions())
            apps << action->text();
        // The default leads and is not repeated, then the others follow in order up to the limit;
        // Editors 6, 7 and 8 are cut off.
        QCOMPARE(apps, (QStringList{"Editor 9", "Editor 1", "Editor 2", "Editor 3", "Editor 4", "Editor 5"}));
        // Directly after "Open" for a file nothing opens, the divider follows.
        const QStringList pdf = describe(menuFor(1).get());
        QCOMPARE(pdf.mid(2, 3), (QStringList{"Quick Look", "Open", "---"}));
    }
};

// Supplies main() with the application object that the menus and views need. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShelfFileContextMenu)
#include "tst_shelffilecontextmenu.moc"
