// The shelf menu's "Favorites" submenu opened with the keyboard on a real X server, with a pin submenu
// open, in each theme on a light and a dark desktop: every menu opens on the screen and every entry
// draws its text. The pictures are kept where BRIMVALE_SCREENSHOTS names.
#include "DesktopBackdrop.h"
#include "DesktopPalette.h"
#include "MenuActions.h"
#include "ScopedPresetStore.h"
#include "ThemeScreenshots.h"

#include "model/ShelfManager.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfMenu.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Presets, shelf and backdrop are built once and shared by the rows; each row makes its own shelf
// window and menu. A row opens the menus one from another, checks their places, then polls
// screenshots until the entries have drawn.
class TestFavoritesMenuX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedPresetStore> m_presets;
    std::unique_ptr<ShelfManager> m_manager;
    // Id of the one shelf in m_manager, from which each row builds its window.
    QUuid m_id;
    // A QPointer turns null if the window is destroyed elsewhere, so cleanup() cannot delete it
    // twice.
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<QWidget> m_backdrop;

    // Opens `action`'s submenu from `menu` with the keyboard; the submenu once it is on the screen.
    static QMenu* openSubmenu(QMenu* menu, QAction* action) {
        // The Right key acts on the current entry, so the entry is made current first. The action
        // must carry a submenu, since its visibility is polled below.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* submenu = action->menu();
        // Gives null when the submenu is not visible after 3 seconds, so the caller can fail with
        // QVERIFY instead of working on a hidden menu.
        return QTest::qWaitFor([&] { return submenu->isVisible(); }, 3000) ? submenu : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_presets = std::make_unique<ScopedPresetStore>(m_dir.filePath(QStringLiteral("defaults.json")));
        QList<ArchivePreset> zips;
        // The ampersand in the second name is deliberate input: menu text takes a single & as a
        // shortcut mark, so it has to be doubled on the way into the menu.
        for (const char* name : {"Weekly Backup", "Client R&D Hand-off", "Photos"}) {
            ArchivePreset zip;
            zip.id = QUuid::createUuid();
            zip.name = QString::fromUtf8(name);
            zips.append(zip);
        }
        m_presets->get().setArchivePresets(zips);
        m_presets->get().setFlattenPresets({});
        m_manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(m_dir.filePath("notes.txt")), {}, {}});
        // Pins the first preset already. The expected list at the end still names all three, so a
        // pinned preset must stay in the pin submenu.
        ShelfFavoriteAction favorite;
        favorite.id = QUuid::createUuid();
        favorite.presetID = zips[0].id;
        favorite.presetName = zips[0].name;
        shelf.favorites.append(favorite);
        m_id = shelf.id;
        m_manager->appendShelf(shelf);
        m_backdrop = showDesktopBackdrop();
        QVERIFY(m_backdrop);
    }

    void cleanup() {
        // Runs after a failed row too. The menu was a local of the test slot and is gone by now,
        // and deleting a null pointer does nothing.
        delete m_view;
        QApplication::setPalette(DesktopPalette::light());
    }

    void cleanupTestCase() {
        // Released in the reverse order of creation, so the manager goes before the preset store
        // that was set up ahead of it.
        m_backdrop.reset();
        m_manager.reset();
        m_presets.reset();
    }

    void opensOnScreenInEachTheme_data() { ThemeScreenshots::addRows(); }
    void opensOnScreenInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        // The application palette plays the desktop's light or dark setting. It is set before the
        // theme and before the window exists, and cleanup() puts it back to light.
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        // Set before the window is constructed, since it is a request for a window still to come.
        // The point is converted from Qt's coordinates to those of ScreenSpace.
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(500, 250), DesktopScreens::primaryGeometry());
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));

        ShelfMenu menu(m_view);
        menu.popup(m_view->mapToGlobal(QPoint(40, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QMenu* favorites = openSubmenu(&menu, menuActionAt(&menu, QStringLiteral("Favorites")));
        QVERIFY(favorites);
        QMenu* pinZip = openSubmenu(favorites, menuActionAt(favorites, QStringLiteral("Pin Zip Favorite")));
        QVERIFY(pinZip);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QRect all = m_view->frameGeometry();
        // The casts give the list one element type, as &menu is a ShelfMenu pointer and the others
        // are QMenu pointers.
        for (const QMenu* shown : {static_cast<const QMenu*>(&menu), static_cast<const QMenu*>(favorites),
                                   static_cast<const QMenu*>(pinZip)}) {
            QVERIFY(screen.contains(shown->geometry()));
            all |= shown->geometry();
        }
        // Adds a 20-pixel margin but stays on the screen: a left edge at 10 would move to -10 and
        // is cut back to 0. The picture's corner must equal all.topLeft() for the row positions
        // below to fit.
        all = all.adjusted(-20, -20, 20, 20) & screen;
        QImage shot;
        // Every entry of the open submenus shows its text: its row is not one flat colour.
        auto drawn = [&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, all.x(), all.y(), all.width(), all.height())
                       .toImage();
            for (const QMenu* shown : {favorites, pinZip}) {
                for (QAction* action : shown->actions()) {
                    if (action->isSeparator())
                        continue;
                    // Turns menu coordinates into picture coordinates. A row at (0, 30) in a menu
                    // at (600, 260), with the picture starting at (480, 230), is found at (120,
                    // 60).
                    const QRect row = shown->actionGeometry(action).translated(shown->pos() - all.topLeft());
                    // The background sample comes from just inside the row's corner; the row's
                    // middle line is then scanned for pixels of another colour.
                    const QColor first = shot.pixelColor(row.topLeft() + QPoint(2, 2));
                    int differing = 0;
                    for (int x = row.left(); x <= row.right(); ++x)
                        differing += shot.pixelColor(x, row.center().y()) != first ? 1 : 0;
                    // Four or fewer differing pixels count as not drawn yet. Returning false makes
                    // qWaitFor() take a new picture and look again.
                    if (differing < 5)
                        return false;
                }
            }
            return true;
        };
        // The result is held back until the picture is kept, so a row that fails here still leaves
        // its screenshot.
        const bool shown = QTest::qWaitFor(drawn, 5000);
        QVERIFY(ThemeScreenshots::keep(shot, QStringLiteral("favoritesmenu"), theme, darkDesktop));
        QVERIFY(shown);
        QCOMPARE(menuOutline(pinZip),
                 (QStringList{"Weekly Backup [archivebox.fill]", "Client R&&D Hand-off [archivebox.fill]",
                              "Photos [archivebox.fill]"}));
        menu.close();
    }
};

QTEST_MAIN(TestFavoritesMenuX11)
#include "tst_favoritesmenu_x11.moc"
