// The shelf list in the tray item's window and its rows: creating, opening, hiding, renaming,
// reordering and removing shelves, and what each row shows.
#include "app_ui/AppDelegate.h"
#include "app_ui/GuiServiceWiring.h"
#include "app_ui/ShelfListPopup.h"
#include "app_ui/ShelfRowView.h"
#include "app_ui/ShelfView.h"
#include "hotkeys_ui/HotkeyRecorderField.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/StoredFileWriter.h"
#include "settings/AppSettings.h"
#include "settings/AppTheme.h"
#include "settings/RawEnum.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include "DesktopPalette.h"
#include "MenuActions.h"
#include "PictureChecks.h"
#include "TextContrast.h"
#include "ThemeScreenshots.h"
#include "WidgetLabels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <QImage>

#include <memory>
#include <vector>

namespace {
// Keeps list order and duplicates, so comparing the result checks the order of the shelves as well
// as which ones are there.
QStringList names(const QList<Shelf>& shelves) {
    QStringList out;
    for (const Shelf& shelf : shelves)
        out << shelf.name;
    return out;
}

// deleteLater only posts a DeferredDelete event. Sending these with a null receiver carries them
// out for all objects of this thread, so a QPointer to a widget due for deletion is null right
// afterwards.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the shelf names back from disk. The flush finishes writes already handed to the writer; a
// save that still waits on the manual clock is not among them, so tests advance the clock first
// where they expect a delayed save.
QStringList storedNames() {
    StoredFileWriter::shared().flush();
    QFile file(AppPaths::applicationSupport() + QStringLiteral("/shelves.json"));
    // The marker tells a file that cannot be opened from a stored list without shelves, which
    // gives an empty result.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList out;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array())
        out << value.toObject().value(QStringLiteral("name")).toString();
    return out;
}

// Counts "BrimvaleApp.highlightShelf" while it lives.
struct HighlightCounter {
    int count = 0;
    // The observer is registered against this object and its callback captures the counter's
    // address. The QObject member also makes the struct uncopyable, so that address stays right.
    QObject context;
    HighlightCounter() {
        EventBus::shared().addObserver(QStringLiteral("BrimvaleApp.highlightShelf"), &context,
                                       [this](const Notification&) { ++count; });
    }
};

// The pointer comes onto the row, as the window system reports it.
void enter(QWidget* row) {
    // The event is sent directly to the middle of the row and handled before this returns. The
    // real cursor does not move, so tests that need the true pointer position set it with
    // QCursor::setPos.
    const QPointF local(row->width() / 2.0, row->height() / 2.0);
    QEnterEvent event(local, local, row->mapToGlobal(local));
    QApplication::sendEvent(row, &event);
}
} // namespace

// Drives a ShelfView over a ShelfManager of its own, with time standing still until a test
// advances the clock. init builds the three afresh for each test or data row, and cleanup takes
// them down in reverse. AppSettings, EventBus and ShelfTuckManager are shared and outlive a test,
// so init resets some of their state and tests put back other settings they change.
class TestShelfView final : public QObject {
    Q_OBJECT

private:
    // Made first in init and reset last in cleanup, so the manager and the view live entirely
    // under the manual clock.
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<ShelfView> m_view;
    // The ids the view passed to openWindow, in order. The callback only records them and makes no
    // window, so an entry means that the view asked for one.
    QList<QUuid> m_opened;
    int m_dismissed = 0;
    // What the rename prompt returns; no value stands for a cancelled prompt. The prompt reads it
    // when it is called, so it must be set before renameShelf.
    std::optional<QString> m_answer;
    // Owns the stand-alone windows that windowFor registers. cleanup unregisters them before it
    // empties this list.
    std::vector<std::unique_ptr<QWidget>> m_windows;

    ManualScheduler& clock() { return m_scheduler->get(); }
    // Appends a shelf with the given number of default-made files, which is enough where only the
    // count matters. The id is returned because tests fetch the shelf's current state from the
    // manager by it.
    QUuid add(const QString& name, int files = 0) {
        Shelf shelf = Shelf::create(name, ShelfColorData::fromColor(Qt::darkGreen), QStringLiteral("star"));
        for (int i = 0; i < files; ++i)
            shelf.files.append(ShelfFile());
        m_manager->appendShelf(shelf);
        return shelf.id;
    }
    // A registered, shown shelf window.
    QWidget* windowFor(const QUuid& id) {
        // Shown before it is registered, so the shelf has a visible window from the start. The
        // returned pointer stays valid when the vector grows, because only the unique_ptr moves,
        // not the widget.
        auto window = std::make_unique<QWidget>();
        window->show();
        ShelfTuckManager::shared().registerWindow(id, window.get());
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }
    // Looks the row up anew at each call, since the order of rows changes with the shelves.
    // QList::value gives a null pointer for an index outside the list.
    ShelfRowView* row(int index) { return m_view->rows().value(index); }
    // Searches all descendants by object name and gives null when none matches. Every row has
    // children of the same names, so a row's own widget must be looked up in that row and not in
    // the whole view.
    template <typename T> T* in(QWidget* parent, const char* name) {
        return parent->findChild<T*>(QLatin1String(name));
    }

private Q_SLOTS:
    void init() {
        QApplication::setPalette(DesktopPalette::light());
        // Removed before the manager is made, so shelves saved by an earlier test cannot turn up
        // in this one.
        QDir(AppPaths::applicationSupport()).removeRecursively();
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        AppSettings::shared().setInputMonitoringGranted(true);
        // Settings are shared between tests, and a default left by an earlier one would decide
        // which row gets the star.
        AppSettings::shared().setDefaultShelfID(std::nullopt);
        m_opened.clear();
        m_dismissed = 0;
        ShelfView::Environment environment;
        environment.openWindow = [this](const QUuid& id) { m_opened << id; };
        environment.dismiss = [this] { ++m_dismissed; };
        m_view = std::make_unique<ShelfView>(*m_manager, environment);
        // Stands in for the dialog: it ignores its argument and returns m_answer at once, so no
        // test waits for someone to type.
        m_view->setRenamePrompt([this](const QString&) { return m_answer; });
        // The list must be showing, because a hidden one leaves its rows alone and most tests read
        // the rows straight after a change.
        m_view->show();
        // Pressing the plus button sets this static flag, so it is cleared here for the next test
        // to see it set by its own click.
        ShelfWindowPlacementHints::centerNextShelfWindow = false;
    }

    void cleanup() {
        // windows() maps ids to widgets, so the id is found backwards from the widget's address.
        // This has to happen while the widgets still exist, before the list is cleared.
        for (const auto& window : m_windows)
            ShelfTuckManager::shared().unregisterWindow(
                ShelfTuckManager::shared().windows().key(window.get()));
        m_windows.clear();
        // The view was built on a reference to the manager, so it has to go before the manager
        // does.
        m_view.reset();
        m_manager.reset();
        m_scheduler.reset();
    }

    // "No shelves yet" stands out from the list by at least 4.5 to 1, read from the drawn list, in every
    // theme on a light and a dark desktop.
    void emptyListPlaceholderStandsOut_data() { ThemeScreenshots::addRows(); }
    void emptyListPlaceholderStandsOut() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        // Lets the palette and theme changes reach the widgets before the picture is taken.
        QCoreApplication::processEvents();
        auto* empty = in<QLabel>(m_view.get(), "emptyState");
        QVERIFY(empty->isVisible());
        const QImage image = m_view->grab().toImage();
        const double contrast = TextContrast::of(image.copy(empty->geometry()));
        // The failure message gives the measured contrast with two decimals, so a near miss can be
        // told from unreadable text.
        QVERIFY2(contrast >= TextContrast::smallTextFloor, qPrintable(QString::number(contrast, 'f', 2)));
        QVERIFY(ThemeScreenshots::keep(image, QStringLiteral("shelflist-empty"), theme, darkDesktop));
        // init does not reset the theme, so it is put back here for the tests that follow.
        AppSettings::shared().setTheme(AppTheme::system);
    }

    void emptyListShowsItsPlaceholder() {
        auto* empty = in<QLabel>(m_view.get(), "emptyState");
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No shelves yet"));
        QVERIFY(!in<QToolButton>(m_view.get(), "removeAllButton")->isEnabled());
        // No live delegate: no update button.
        QVERIFY(!in<QToolButton>(m_view.get(), "checkForUpdatesButton")->isVisible());
        // The checks after this advance no clock: an added shelf must show in the list at once.
        // Removals, in other tests, are checked only after 50 ms of manual time.
        add(QStringLiteral("A"));
        QVERIFY(!empty->isVisible());
        QVERIFY(in<QToolButton>(m_view.get(), "removeAllButton")->isEnabled());
        QCOMPARE(m_view->width(), ShelfView::listWidth);
    }

    void listScrollsBeyondItsHeight() {
        // The twelve rows must need more height than maximumListHeight for the limit to take
        // effect. If the limit is raised beyond them, this count has to rise too.
        for (int i = 0; i < 12; ++i)
            add(QStringLiteral("S%1").arg(i));
        QCOMPARE(m_view->findChild<QWidget*>(QStringLiteral("shelfList"))->height(),
                 ShelfView::maximumListHeight);
    }

    void plusAppendsAnOpenShelfAndCentresItsWindow() {
        add(QStringLiteral("first"));
        QTest::mouseClick(in<QToolButton>(m_view.get(), "newShelfButton"), Qt::LeftButton);
        QCOMPARE(names(m_manager->shelves()),
                 (QStringList{QStringLiteral("first"), QStringLiteral("New Shelf")}));
        // A copy, taken before the second click appends another shelf and changes which one is
        // last.
        const Shelf shelf = m_manager->shelves().last();
        QCOMPARE(shelf.icon, QStringLiteral("tray"));
        QVERIFY(m_manager->openShelfIDs().contains(shelf.id));
        QVERIFY(!m_manager->userHiddenShelfIDs().contains(shelf.id));
        QVERIFY(ShelfWindowPlacementHints::centerNextShelfWindow);
        QCOMPARE(m_opened, QList<QUuid>{shelf.id});
        // A second press shows that names are not made unique: the list then holds two shelves
        // called "New Shelf", told apart by their ids.
        QTest::mouseClick(in<QToolButton>(m_view.get(), "newShelfButton"), Qt::LeftButton);
        QCOMPARE(names(m_manager->shelves()).count(QStringLiteral("New Shelf")), 2);
    }

    void openingAHiddenShelfUnhidesIt_data() {
        QTest::addColumn<bool>("hasWindow");
        QTest::newRow("window ordered out") << true;
        QTest::newRow("no window yet") << false;
    }
    void openingAHiddenShelfUnhidesIt() {
        QFETCH(bool, hasWindow);
        const QUuid id = add(QStringLiteral("A"));
        // With a window, the shelf has one registered but ordered out; without, the manager knows
        // the shelf but there is nothing to show yet.
        QWidget* window = hasWindow ? windowFor(id) : nullptr;
        if (window)
            window->hide();
        m_manager->hideShelf(id);
        QTest::mouseClick(in<QToolButton>(row(0), "nameButton"), Qt::LeftButton);
        QVERIFY(!m_manager->userHiddenShelfIDs().contains(id));
        // A registered window is shown again directly and openWindow is not called. Without one,
        // the id goes to openWindow exactly once. In both cases the user-hidden mark is gone.
        QCOMPARE(m_opened, hasWindow ? QList<QUuid>() : QList<QUuid>{id});
        if (window)
            QVERIFY(window->isVisible());
    }

    void theDotHidesAVisibleShelfAndOpensAHiddenOne() {
        const QUuid id = add(QStringLiteral("A"));
        QWidget* window = windowFor(id);
        // The window was registered after the row was made, so the list is reloaded for the row to
        // count its shelf as visible.
        m_view->reload();
        auto* dot = in<QToolButton>(row(0), "visibilityDot");
        QVERIFY(row(0)->isShelfVisible());
        QCOMPARE(dot->toolTip(), QStringLiteral("Hide shelf"));
        QTest::mouseClick(dot, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!window->isVisible());
        QVERIFY(m_manager->userHiddenShelfIDs().contains(id));
        // Fetched again from the current row, so the check reads the dot the list shows now and
        // does not depend on the old pointer.
        dot = in<QToolButton>(row(0), "visibilityDot");
        QCOMPARE(dot->toolTip(), QStringLiteral("Show shelf"));
        QTest::mouseClick(dot, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(window->isVisible());
        QVERIFY(!m_manager->userHiddenShelfIDs().contains(id));
    }

    void hidingAShelfWithoutAWindowChangesNothing() {
        const QUuid id = add(QStringLiteral("A"));
        // Without a registered window there is nothing to hide, so the shelf must not be marked as
        // hidden by the user either.
        m_view->hideShelfWindow(id);
        QVERIFY(m_manager->userHiddenShelfIDs().isEmpty());
    }

    void rename_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("deleteMeanwhile");
        // The name expected afterwards. A null string, as opposed to an empty one, means that no
        // shelf is expected to be left at all.
        QTest::addColumn<QString>("name");
        // Space, tab and the no-break space U+00A0 all count as blanks to trim, so the input ends
        // up as plain "Work".
        QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral(" \t Work\u00A0 ")) << false
                                 << QStringLiteral("Work");
        // Only the leading space goes and the line break stays, giving "A\n". QString::trimmed
        // would strip the line break too, so it cannot simply replace the trimming used here.
        QTest::newRow("line breaks stay")
            << std::optional<QString>(QStringLiteral(" A\n")) << false << QStringLiteral("A\n");
        // Three spaces trim down to nothing, and an empty result leaves the old name as it was.
        QTest::newRow("blank keeps the name")
            << std::optional<QString>(QStringLiteral("   ")) << false << QStringLiteral("Old");
        QTest::newRow("cancel") << std::optional<QString>() << false << QStringLiteral("Old");
        QTest::newRow("shelf gone meanwhile")
            << std::optional<QString>(QStringLiteral("New")) << true << QString();
    }
    void rename() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, deleteMeanwhile);
        QFETCH(QString, name);
        const QUuid id = add(QStringLiteral("Old"));
        // Lets the save caused by adding the shelf run out first, so that a later write can only
        // come from the rename.
        clock().advance(1000);
        m_answer = answer;
        m_view->renameShelf(id);
        // The list is dismissed exactly once whatever the answer is, also for a cancelled or blank
        // one.
        QCOMPARE(m_dismissed, 1);
        // The shelf goes after renameShelf has returned but before the event loop runs again. A
        // rename that finishes later must then neither bring the shelf back nor fail on its
        // missing id.
        if (deleteMeanwhile) {
            m_manager->deleteShelf(*m_manager->shelf(id));
            clock().advance(50);
        }
        // Runs the event loop while it waits, so a rename completed after the call returned is
        // still caught.
        QTRY_COMPARE(names(m_manager->shelves()), name.isNull() ? QStringList() : QStringList{name});
        // Only answers that really change the name are checked on disk. The clock has not moved
        // since the rename, so a save put off like the one after reordering would still show "Old"
        // here.
        if (answer && !deleteMeanwhile && name != QLatin1String("Old"))
            QCOMPARE(storedNames(), QStringList{name}); // written at once, not 300 ms later
    }

    void reorderByOffsetsAndByDragging() {
        for (const char* n : {"1", "2", "3", "4", "5"})
            add(QLatin1String(n));
        // Lets the saves caused by the five additions pass before the order changes.
        clock().advance(1000);
        // The second argument is an insertion offset counted in the list before the move. Index 2
        // holds "3", and offset 0 puts it in front: 3, 1, 2, 4, 5.
        m_view->moveShelves({2}, 0);
        QCOMPARE(names(m_manager->shelves()), (QStringList{"3", "1", "2", "4", "5"}));
        // Offset 5 lies past the last of five shelves. "3" and "1" are taken out together and put
        // after "5" in their old order: 2, 4, 5, 3, 1.
        m_view->moveShelves({0, 1}, 5);
        QCOMPARE(names(m_manager->shelves()), (QStringList{"2", "4", "5", "3", "1"}));
        // Reordering is saved with a delay, so the file is read only after 300 ms of manual time.
        clock().advance(300);
        QCOMPARE(storedNames(), (QStringList{"2", "4", "5", "3", "1"}));

        // Dragging the fourth row above the first.
        ShelfRowView* fourth = row(3);
        const QPoint start(4, fourth->height() / 2);
        QTest::mousePress(fourth, Qt::LeftButton, {}, start);
        // A first step of 10 px, Qt's default start drag distance, comes before the long move, so
        // the press turns into a drag and is not taken for a click.
        QTest::mouseMove(fourth, start + QPoint(0, -10));
        // Mouse positions are given in the dragged row's own coordinates, so the target point is
        // converted from the first row through the view. It lies 2 px below that row's top edge,
        // which makes the drop land before it: "3" moves from fourth place to first.
        QTest::mouseMove(fourth, fourth->mapFrom(m_view.get(), row(0)->mapTo(m_view.get(), QPoint(4, 2))));
        QTest::mouseRelease(fourth, Qt::LeftButton, {},
                            fourth->mapFrom(m_view.get(), row(0)->mapTo(m_view.get(), QPoint(4, 2))));
        QCOMPARE(names(m_manager->shelves()), (QStringList{"3", "2", "4", "5", "1"}));
    }

    void removeAllAsksFirst() {
        const QUuid a = add(QStringLiteral("A"));
        add(QStringLiteral("B"));
        // A default is set so that the end of the test can show it is cleared together with the
        // shelves.
        AppSettings::shared().setDefaultShelfID(a);
        QTest::mouseClick(in<QToolButton>(m_view.get(), "removeAllButton"), Qt::LeftButton);
        QVERIFY(m_view->confirmingClear());
        QVERIFY(in<QWidget>(m_view.get(), "confirmClear")->isVisible());
        // Cancelling closes the question and leaves both shelves. The second round below asks
        // again from the start and confirms.
        QTest::mouseClick(in<QToolButton>(m_view.get(), "cancelClearButton"), Qt::LeftButton);
        QVERIFY(!m_view->confirmingClear());
        QCOMPARE(m_manager->shelves().size(), 2);

        QTest::mouseClick(in<QToolButton>(m_view.get(), "removeAllButton"), Qt::LeftButton);
        QTest::mouseClick(in<QToolButton>(m_view.get(), "confirmClearButton"), Qt::LeftButton);
        QVERIFY(!m_view->confirmingClear());
        // The question closes at once, but the shelves are checked only after the 50 ms that a
        // removal is given.
        clock().advance(50);
        QVERIFY(m_manager->shelves().isEmpty());
        QVERIFY(in<QLabel>(m_view.get(), "emptyState")->isVisible());
        QVERIFY(!in<QToolButton>(m_view.get(), "removeAllButton")->isEnabled());
        QVERIFY(!AppSettings::shared().defaultShelfID().has_value());
    }

    void removingTheDefaultShelfClearsTheDefault_data() {
        QTest::addColumn<bool>("removeDefault");
        QTest::newRow("the default") << true;
        QTest::newRow("another shelf") << false;
    }
    void removingTheDefaultShelfClearsTheDefault() {
        QFETCH(bool, removeDefault);
        const QUuid a = add(QStringLiteral("A"));
        add(QStringLiteral("B"));
        AppSettings::shared().setDefaultShelfID(a);
        ShelfRowView* target = row(removeDefault ? 0 : 1);
        // The remove button shows only while the row is hovered, so the hover has to come before
        // the click.
        target->handleHover(true);
        auto* remove = in<QToolButton>(target, "removeButton");
        QVERIFY(remove->isVisible());
        QTest::mouseClick(remove, Qt::LeftButton);
        clock().advance(50);
        QCOMPARE(m_manager->shelves().size(), 1);
        // Removing A, the default, leaves no default. Removing B leaves A as the default, since
        // only the removed shelf's own id matters.
        QCOMPARE(AppSettings::shared().defaultShelfID().has_value(), !removeDefault);
    }

    void rowShowsCountStarAndShortcut() {
        const QUuid a = add(QStringLiteral("A"), 0);
        const QUuid b = add(QStringLiteral("B"), 1);
        // isVisibleTo asks whether the label would show within its row, whatever the state of the
        // window around it. A shelf without files shows no count at all, not a zero.
        QVERIFY(!in<QLabel>(row(0), "fileCount")->isVisibleTo(row(0)));
        QCOMPARE(in<QLabel>(row(1), "fileCount")->text(), QStringLiteral("1"));
        QVERIFY(in<QLabel>(row(1), "fileCount")->isVisibleTo(row(1)));

        // No default naming a listed shelf: no star, every row offers to become the default.
        AppSettings::shared().setDefaultShelfID(QUuid::createUuid());
        // The default now names an id that no shelf has, so neither row may show the star.
        for (int i : {0, 1}) {
            QVERIFY(!in<QLabel>(row(i), "defaultStar")->isVisibleTo(row(i)));
            QVERIFY(menuActionTexts(*row(i)->contextMenuItems())
                        .contains(QStringLiteral("Set as Default for File Manager")));
        }
        // Separators count as actions: open 0, rename 1, separator 2, shortcut 3, separator 4,
        // default 5. The caller owns the menu, and the temporary unique_ptr keeps it alive until
        // trigger has returned.
        std::unique_ptr<QMenu>(row(0)->contextMenuItems())->actions().at(5)->trigger();
        QCOMPARE(AppSettings::shared().defaultShelfID(), std::optional<QUuid>(a));
        QVERIFY(in<QLabel>(row(0), "defaultStar")->isVisibleTo(row(0)));
        // There is a single default, so giving it to the second row must take the star from the
        // first without a reload.
        std::unique_ptr<QMenu>(row(1)->contextMenuItems())->actions().at(5)->trigger();
        QVERIFY(!in<QLabel>(row(0), "defaultStar")->isVisibleTo(row(0)));
        QVERIFY(in<QLabel>(row(1), "defaultStar")->isVisibleTo(row(1)));
        QCOMPARE(in<QLabel>(row(1), "defaultStar")->toolTip(),
                 QStringLiteral("Default shelf for \"Send to Brimvale\""));

        // The second shelf is the default by now, so its entry offers to remove that. The exact
        // list also fixes the positions that this test and the shortcut test use.
        QCOMPARE(menuActionTexts(*std::unique_ptr<QMenu>(row(1)->contextMenuItems()).get()),
                 (QStringList{"Open Shelf", QStringLiteral("Rename Shelf\u2026"), "-",
                              QStringLiteral("Set Custom Shortcut\u2026"), "-", "Remove as Default", "-",
                              "Remove Shelf Permanently"}));
        auto* badge = in<QLabel>(row(1), "shortcutBadge");
        QVERIFY(!badge->isVisibleTo(row(1)));
        const KeyCombo combo{18, KeyCombo::controlFlag | KeyCombo::optionFlag};
        AppSettings::shared().setShelfCombo(combo, b);
        QVERIFY(badge->isVisibleTo(row(1)));
        QCOMPARE(badge->text(), combo.displayText());
        // With a combination stored, "Set" becomes "Change" at index 3, and "Clear Shortcut"
        // stands at index 4, where the separator was.
        const QStringList withCombo =
            menuActionTexts(*std::unique_ptr<QMenu>(row(1)->contextMenuItems()).get());
        QCOMPARE(withCombo.at(3), QStringLiteral("Change Custom Shortcut\u2026"));
        QCOMPARE(withCombo.at(4),
                 QStringLiteral("Clear Shortcut (") + combo.displayText() + QLatin1Char(')'));
        std::unique_ptr<QMenu>(row(1)->contextMenuItems())->actions().at(4)->trigger();
        QVERIFY(!AppSettings::shared().customShelfCombos().contains(AppSettings::shelfKey(b)));
        QVERIFY(!badge->isVisibleTo(row(1)));
    }

    // A row keeps no share of its shelf's files: a shelf's list shared with anything else is copied whole
    // at its next change, which for a long shelf is each add and each removal.
    void rowsLeaveTheShelfFilesAlone() {
        const QUuid b = add(QStringLiteral("B"), 2);
        // The explicit reference return type matters: without it the lambda would return a copy,
        // which shares the list's data and would itself make isDetached false. The shelf must
        // exist, since the search result is dereferenced unchecked.
        const auto filesOfB = [this, b]() -> const QList<ShelfFile>& {
            const QList<Shelf>& shelves = m_manager->shelves();
            return std::find_if(shelves.cbegin(), shelves.cend(), [b](const Shelf& s) { return s.id == b; })
                ->files;
        };
        QCOMPARE(in<QLabel>(row(0), "fileCount")->text(), QStringLiteral("2"));
        // QList shares its data between copies, so this holds only while the manager's list is the
        // single holder. A row that kept a whole Shelf with its files would make it fail.
        QVERIFY(filesOfB().isDetached());

        Shelf changed = *m_manager->shelf(b);
        changed.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/c")),
                                       std::nullopt, std::nullopt});
        m_manager->updateShelf(changed);
        // Drops the test's own copy of the files, which could otherwise share the manager's list
        // and be mistaken for a row's share.
        changed = {};
        QCOMPARE(in<QLabel>(row(0), "fileCount")->text(), QStringLiteral("3"));
        QVERIFY(filesOfB().isDetached());
    }

    // "Set Custom Shortcut…" asks in the shortcut alert; Save stores the combination for that shelf.
    void rowSetsItsShortcutThroughTheAlert() {
        GuiServiceWiring::connectHotkeys();
        const QUuid id = add(QStringLiteral("A"));
        // Kept for the whole test because the action triggered below belongs to this menu.
        std::unique_ptr<QMenu> menu(row(0)->contextMenuItems());
        QAction* edit = menu->actions().at(3);
        QCOMPARE(edit->text(), QStringLiteral("Set Custom Shortcut\u2026"));
        QVERIFY(edit->isEnabled());
        QString title;
        QTimer poll;
        // A modal alert can hold the test inside trigger, so a timer operates it from within the
        // event loop. Ticks that come before the alert is up do nothing.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!alert)
                return;
            // Stopped before the clicks and keys, so that events handled meanwhile cannot start
            // this step a second time.
            poll.stop();
            title = alert->windowTitle();
            auto* field = alert->findChild<HotkeyRecorderField*>();
            // The double click puts the field into recording, and the key press that follows is
            // then taken as the new combination.
            QTest::mouseDClick(field, Qt::LeftButton);
            QTest::keyPress(field, Qt::Key_F6, Qt::NoModifier);
            alert->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        });
        poll.start(10);
        edit->trigger();
        // Waits for the title in case the alert opens only after trigger has returned. F6 without
        // modifiers is expected to be stored as key 97 with no flags.
        QTRY_COMPARE(title, QStringLiteral("Set Shortcut for A"));
        QCOMPARE(AppSettings::shared().customShelfCombos().value(AppSettings::shelfKey(id)),
                 (KeyCombo{97, 0}));
        // Stored combinations live in the shared settings, so this one is removed again for later
        // tests.
        AppSettings::shared().setShelfCombo(std::nullopt, id);
    }

    void hoverHighlightsOnlyVisibleShelves_data() {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << true;
        QTest::newRow("not on screen") << false;
    }
    void hoverHighlightsOnlyVisibleShelves() {
        QFETCH(bool, visible);
        const QUuid id = add(QStringLiteral("A"));
        if (visible)
            windowFor(id);
        m_view->reload();
        int highlights = 0;
        QObject context;
        EventBus::shared().addObserver(QStringLiteral("BrimvaleApp.highlightShelf"), &context,
                                       [&](const Notification& n) {
                                           // QCOMPARE returns from this callback when it fails, so
                                           // a highlight meant for another shelf fails the test
                                           // and is not counted.
                                           QCOMPARE(n.uuid(), std::optional<QUuid>(id));
                                           ++highlights;
                                       });
        auto* remove = in<QToolButton>(row(0), "removeButton");
        QVERIFY(!remove->isVisibleTo(row(0)));
        row(0)->handleHover(true);
        QVERIFY(remove->isVisibleTo(row(0)));
        QCOMPARE(highlights, visible ? 1 : 0);
        row(0)->handleHover(false);
        QVERIFY(!remove->isVisibleTo(row(0)));
        // Coming back after leaving counts as a new hover. A visible shelf therefore reaches two
        // highlights, which also shows that leaving posted none; a shelf without a window stays at
        // zero.
        row(0)->handleHover(true);
        QCOMPARE(highlights, visible ? 2 : 0);
    }

    void rowsAreUpdatedInPlace() {
        const QUuid a = add(QStringLiteral("A"));
        const QUuid b = add(QStringLiteral("B"));
        // A QPointer turns null when its row is deleted, so comparing with it later shows that the
        // very same widget was kept, not that another took its place.
        const QPointer<ShelfRowView> rowA = row(0);
        const QPointer<ShelfRowView> rowB = row(1);

        Shelf changed = *m_manager->shelf(a);
        changed.name = QStringLiteral("A2");
        changed.files.append(ShelfFile());
        m_manager->updateShelf(changed);
        QCOMPARE(row(0), rowA.data());
        QCOMPARE(in<QToolButton>(rowA, "nameButton")->text(), QStringLiteral("A2"));
        QCOMPARE(in<QLabel>(rowA, "fileCount")->text(), QStringLiteral("1"));

        const QUuid c = add(QStringLiteral("C"));
        QCOMPARE(m_view->rows(), (QList<ShelfRowView*>{rowA, rowB, row(2)}));
        const QPointer<ShelfRowView> rowC = row(2);
        QVERIFY(rowC->isVisibleTo(m_view.get()));
        // The third row goes to the front. The rows must be the same three widgets in a new order,
        // so an open menu or a hover on them is not lost.
        m_view->moveShelves({2}, 0);
        QCOMPARE(m_view->rows(), (QList<ShelfRowView*>{rowC, rowA, rowB}));
        // rows() changes at once, but the layout moves the widgets only when the event loop runs,
        // hence the wait.
        QTRY_VERIFY(rowC->geometry().top() < rowA->geometry().top());

        m_manager->deleteShelf(*m_manager->shelf(b));
        clock().advance(50);
        QCOMPARE(m_view->rows(), (QList<ShelfRowView*>{rowC, rowA}));
        // The removed row has left rows() already but lives on until its posted deletion is
        // carried out.
        flushDeletes();
        QVERIFY(!rowB);
        QVERIFY(rowA && rowC);
        QCOMPARE(rowC->shelf().id, c);
    }

    // Changes that come while the list is hidden (a restore of many shelves changes it once per window)
    // leave its rows alone; it shows every change the moment it appears, the kept rows in place.
    void aHiddenListCatchesUpWhenItShows() {
        const QUuid a = add(QStringLiteral("A"));
        const QUuid b = add(QStringLiteral("B"));
        const QPointer<ShelfRowView> rowA = row(0);
        m_view->hide();

        Shelf changed = *m_manager->shelf(a);
        changed.name = QStringLiteral("A2");
        m_manager->updateShelf(changed);
        m_manager->deleteShelf(*m_manager->shelf(b));
        for (int i = 0; i < 30; ++i)
            add(QStringLiteral("R%1").arg(i));
        // Lets the deletion of B go through while the list is still hidden, so the check below
        // covers removals as well as additions.
        clock().advance(50);
        QCOMPARE(m_view->rows().size(), 2);
        QCOMPARE(in<QToolButton>(rowA, "nameButton")->text(), QStringLiteral("A"));

        m_view->show();
        // A2 and the thirty added shelves make 31 rows. They are counted without running the event
        // loop, so showing the list must bring it up to date at once. A2 is row 0, which puts R29
        // at index 30.
        QCOMPARE(m_view->rows().size(), 31);
        QCOMPARE(row(0), rowA.data());
        QCOMPARE(in<QToolButton>(rowA, "nameButton")->text(), QStringLiteral("A2"));
        QCOMPARE(row(30)->shelf().name, QStringLiteral("R29"));
        QVERIFY(row(30)->isVisibleTo(m_view.get()));
    }

    // A context menu or a drag holds the pointer, so the row hears of no leaving: once it is over, the
    // hover follows where the pointer is.
    void hoverFollowsThePointerAfterAMenuOrADrag() {
        for (const char* n : {"1", "2", "3"})
            add(QLatin1String(n));
        ShelfRowView* first = row(0);
        enter(first);
        QVERIFY(first->isHovering());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), first->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(first, &event);
        // Sending the event returns with the menu still open, so the menu is found as a child of
        // its row and watched through a QPointer.
        const QPointer<QMenu> menu = first->findChild<QMenu*>(QStringLiteral("shelfRowMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The real pointer goes 50 px beyond the lower right corner while the menu is open.
        // Closing the menu must then end the hover, though the row received no leave event.
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 50, m_view->height() + 50)));
        menu->close();
        QTRY_VERIFY(!first->isHovering());

        // The first row dragged onto the third: it lands second, away from the pointer, and the row that
        // is under the pointer now shows it.
        enter(first);
        const QPoint start(4, first->height() / 2);
        // Worked out before the drag, while the third row is still in its place. The point lies 2
        // px below its top, so the drop goes before "3" and gives 2, 1, 3.
        const QPoint end = first->mapFrom(m_view.get(), row(2)->mapTo(m_view.get(), QPoint(4, 2)));
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        QTest::mouseMove(first, start + QPoint(0, 10));
        QTest::mouseMove(first, end);
        // QTest's mouse events need not move the real cursor, so it is placed before the release,
        // when the hover is settled by where the pointer is.
        QCursor::setPos(first->mapToGlobal(end));
        QTest::mouseRelease(first, Qt::LeftButton, {}, end);
        QCOMPARE(names(m_manager->shelves()), (QStringList{"2", "1", "3"}));
        QCOMPARE(row(1), first);
        QVERIFY(!first->isHovering());
        QVERIFY(row(2)->isHovering());
    }

    // The list stays by its tray icon, on the panel's side and on the screen, as shelves come and go
    // while it is open.
    void popupStaysByItsIconAsTheListChanges_data() {
        QTest::addColumn<bool>("panelAtTheBottom");
        QTest::newRow("panel at the bottom") << true;
        QTest::newRow("panel at the top") << false;
    }
    void popupStaysByItsIconAsTheListChanges() {
        QFETCH(bool, panelAtTheBottom);
        // Drops the view made by init, so the one inside the popup is the only list working on
        // this manager.
        m_view.reset();
        ShelfListPopup popup(new ShelfView(*m_manager, {}));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The icon overlaps the edge of the usable area as one in a panel would. At the bottom it
        // starts 20 px above the edge and is 24 px high, so it reaches past it.
        const QRect icon = panelAtTheBottom ? QRect(available.right() - 40, available.bottom() - 20, 24, 24)
                                            : QRect(available.right() - 40, available.top() - 4, 24, 24);
        popup.popUp(icon);
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        // The list must clear the icon by no more than 12 px. With the panel at the bottom and the
        // icon's top at 1000, the popup's last pixel row may lie from 988 to 999. It must also fit
        // the usable screen area whole.
        const auto anchored = [&] {
            const QRect frame = popup.geometry();
            const bool bySide = panelAtTheBottom
                                    ? frame.bottom() < icon.top() && frame.bottom() >= icon.top() - 12
                                    : frame.top() > icon.bottom() && frame.top() <= icon.bottom() + 12;
            return bySide && available.contains(frame);
        };
        QVERIFY(anchored());
        const int empty = popup.height();
        QList<QUuid> ids;
        for (int i = 0; i < 12; ++i)
            ids << add(QStringLiteral("S%1").arg(i));
        QTRY_VERIFY(popup.height() > empty);
        QTRY_VERIFY(anchored());
        for (const QUuid& id : std::as_const(ids))
            m_manager->deleteShelf(*m_manager->shelf(id));
        // Lets all twelve removals take effect, after which the popup must shrink to the exact
        // height it had when empty.
        clock().advance(1000);
        QTRY_COMPARE(popup.height(), empty);
        QTRY_VERIFY(anchored());
    }

    void aRowUnderThePointerHighlightsOnceWhateverChanges() {
        const QUuid id = add(QStringLiteral("A"));
        windowFor(id);
        m_view->reload();
        HighlightCounter highlights;
        ShelfRowView* hovered = row(0);
        enter(hovered);
        QCOMPARE(highlights.count, 1);

        // A file arrives and the shelf's windows are counted again: the row stays the one under the pointer.
        Shelf changed = *m_manager->shelf(id);
        changed.files.append(ShelfFile());
        m_manager->updateShelf(changed);
        // Asks for the refresh made when the list appears, which must not treat the row under the
        // pointer as newly entered.
        m_view->refreshOnAppear();
        // Handles events already waiting, so a highlight or a row replacement that is merely
        // posted would still be caught below.
        QTest::qWait(0);
        QCOMPARE(row(0), hovered);
        QVERIFY(hovered->isHovering());
        QCOMPARE(highlights.count, 1);
    }

    void showingAShelfFromItsDotHighlightsNothing() {
        const QUuid id = add(QStringLiteral("A"));
        QWidget* window = windowFor(id);
        window->hide();
        m_manager->hideShelf(id);
        HighlightCounter highlights;
        ShelfRowView* hovered = row(0);
        // The shelf is still hidden when the pointer arrives, so entering highlights nothing. The
        // dot then makes it visible under the same hover, and that change must not count as a new
        // entry.
        enter(hovered);
        QTest::mouseClick(in<QToolButton>(hovered, "visibilityDot"), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(window->isVisible());
        QCOMPARE(row(0), hovered);
        QVERIFY(hovered->isShelfVisible());
        QVERIFY(hovered->isHovering());
        QCOMPARE(highlights.count, 0);
    }

    void anOpenContextMenuSurvivesAFileArriving() {
        const QUuid id = add(QStringLiteral("A"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("arrived.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        ShelfRowView* target = row(0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                target->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(target, &event);
        const QPointer<QMenu> menu = target->findChild<QMenu*>(QStringLiteral("shelfRowMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());

        m_manager->addFiles({QUrl::fromLocalFile(path)}, id);
        // Adding files uses the thread pool. Waiting for it ends the background work, and the next
        // line runs the event loop until the result has reached the manager.
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(m_manager->shelf(id)->files.size(), 1);
        QTest::qWait(0);
        // Carries out pending deletions, so a menu that was closed and marked for deletion would
        // be gone by the check on the QPointer.
        flushDeletes();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(in<QLabel>(target, "fileCount")->text(), QStringLiteral("1"));
        menu->close();
    }

    void aNameWithAnAmpersandIsNoMnemonic() {
        const QUuid id = add(QStringLiteral("R&D"));
        AppSettings::shared().setDefaultShelfID(id);
        // With a default and a combination set, the star, the shortcut badge and the "Clear
        // Shortcut" entry are in use when the labels are searched for a mnemonic.
        AppSettings::shared().setShelfCombo(KeyCombo{2, KeyCombo::controlFlag}, id);
        auto* name = in<QToolButton>(row(0), "nameButton");
        // In a button's text a single ampersand marks the next letter as a shortcut, so "R&D"
        // would be drawn without it and react to Alt+D. The doubled one draws a plain "&".
        QCOMPARE(name->text(), QStringLiteral("R&&D"));
        QVERIFY(name->shortcut().isEmpty());
        QCOMPARE(WidgetLabels::mnemonicLabels(m_view.get(), QStringLiteral("R&D")), QStringList());
        std::unique_ptr<QMenu> menu(row(0)->contextMenuItems());
        QCOMPARE(WidgetLabels::mnemonicLabels(menu.get(), QStringLiteral("R&D")), QStringList());
        AppSettings::shared().setShelfCombo(std::nullopt, id);
    }

    // The name stands clear of its icon: at least the row's 6 px between the icon's ink and the text's.
    void nameStandsClearOfItsIcon() {
        add(QStringLiteral("Inbox"));
        QCoreApplication::processEvents();
        const QWidget* name = in<QToolButton>(row(0), "nameButton");
        const QImage image = row(0)->grab(name->geometry()).toImage();
        // The background is taken from the right edge at half height, which the short name leaves
        // empty.
        const QRgb ground = image.pixel(image.width() - 1, image.height() / 2);
        // One flag for each pixel column: it is set when some pixel in that column differs from
        // the background by more than 40 in grey or in green. The green test also finds coloured
        // ink whose grey value is close to the background's.
        QList<bool> inked(image.width(), false);
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y)
                inked[x] = inked[x] || qAbs(qGray(image.pixel(x, y)) - qGray(ground)) > 40 ||
                           qAbs(qGreen(image.pixel(x, y)) - qGreen(ground)) > 40;
        }
        // The first run of inked columns is the icon and the next inked column starts the text.
        // With ink in columns 2 to 15 and again from 22, iconEnd is 16 and textStart 22, a gap of
        // 6 that just passes.
        const qsizetype iconStart = inked.indexOf(true);
        QVERIFY(iconStart >= 0);
        const qsizetype iconEnd = inked.indexOf(false, iconStart);
        const qsizetype textStart = inked.indexOf(true, iconEnd);
        QVERIFY2(iconEnd > 0 && textStart > 0, "no icon and text found");
        QVERIFY2(textStart - iconEnd >= 6,
                 qPrintable(QStringLiteral("%1 px between icon and name").arg(textStart - iconEnd)));
    }

    // The list draws in every theme on a light and a dark desktop; BRIMVALE_SCREENSHOTS names a folder
    // to keep the pictures in.
    void looksInEachTheme_data() { ThemeScreenshots::addRows(); }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        add(QStringLiteral("Inbox"), 0);
        // One row is plain and the other has files, the star and an ampersand in its name, so a
        // single picture covers both kinds.
        const QUuid rd = add(QStringLiteral("R&D"), 3);
        AppSettings::shared().setDefaultShelfID(rd);
        QCoreApplication::processEvents();
        const QImage image = m_view->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(ThemeScreenshots::keep(image, QStringLiteral("shelflist"), theme, darkDesktop));
        // The picture is already taken, so the theme can be put back here while the contrast
        // checks below still read the chosen one.
        AppSettings::shared().setTheme(AppTheme::system);

        // The title and the shelves' names read against the list; the file counts, dimmer, still do.
        const qreal scale = image.devicePixelRatio();
        // Measures a widget's contrast in the finished picture. skip leaves out a strip on the
        // left in widget pixels, so it is multiplied by the picture's scale: 20 at a scale of 2
        // cuts off 40 picture pixels.
        const auto contrastOf = [&](QWidget* widget, int skip = 0) {
            const QRect area = PictureChecks::areaIn(m_view.get(), widget, scale);
            return PictureChecks::inkContrast(image, area.adjusted(int(skip * scale), 0, 0, 0));
        };
        QVERIFY2(contrastOf(in<QLabel>(m_view.get(), "title")) >= 4.5,
                 qPrintable(QString::number(contrastOf(in<QLabel>(m_view.get(), "title")))));
        for (int i = 0; i < 2; ++i) {
            auto* name = in<QToolButton>(row(i), "nameButton");
            // The text beside the shelf's coloured symbol.
            const double ratio = contrastOf(name, name->iconSize().width() + 4);
            QVERIFY2(ratio >= 4.5, qPrintable(name->text() + u' ' + QString::number(ratio)));
        }
        auto* count = in<QLabel>(row(1), "fileCount");
        QVERIFY2(contrastOf(count) >= 3, qPrintable(QString::number(contrastOf(count))));
        QCOMPARE(PictureChecks::cutTexts(m_view.get()), QStringList());
        // Only the default shelf's row carries the star, and it shows.
        QVERIFY(!in<QLabel>(row(0), "defaultStar")->isVisibleTo(m_view.get()));
        QVERIFY(in<QLabel>(row(1), "defaultStar")->isVisibleTo(m_view.get()));
        QVERIFY(contrastOf(in<QLabel>(row(1), "defaultStar")) > 1.3);
    }

    void theListAndItsRowsFollowTheDesktopColours() {
        add(QStringLiteral("A"), 2);
        auto* title = in<QLabel>(m_view.get(), "title");
        auto* count = in<QLabel>(row(0), "fileCount");
        // Qt writes these colours with the opacity first: ff is solid, and 8c is 140 of 255, about
        // 55 percent, which makes the count dimmer than the title.
        QVERIFY(title->styleSheet().contains(QStringLiteral("#ff000000")));
        QVERIFY(count->styleSheet().contains(QStringLiteral("#8c000000")));

        QApplication::setPalette(DesktopPalette::dark());
        QTRY_VERIFY(title->styleSheet().contains(QStringLiteral("#ffffffff")));
        // Checked without a further wait, so the rows must have taken the new colours by the time
        // the title has.
        QVERIFY(count->styleSheet().contains(QStringLiteral("#8cffffff")));
        QApplication::setPalette(DesktopPalette::light());
        QTRY_VERIFY(title->styleSheet().contains(QStringLiteral("#ff000000")));
    }
};

// With Qt Widgets in use this creates a full QApplication, which the widgets, palettes and menus
// in these tests need.
QTEST_MAIN(TestShelfView)
#include "tst_shelfview.moc"
