// The header ring with favourite activity: its taps, its queue menu and the queue popover, offscreen in a
// real shelf window whose runner's tool keeps every run going until the test ends it.
#include "DesktopPalette.h"
#include "FakeUserPrompts.h"
#include "FavoriteTestShelf.h"
#include "MenuActions.h"
#include "PictureChecks.h"
#include "ThemeScreenshots.h"

#include "favorites/FavoriteRunner.h"
#include "shelf_ui/FavoriteQueueMenu.h"
#include "shelf_ui/FavoriteQueuePopover.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using Phase = ShelfProgressState::Phase;

// The tool starter set in init() only records a run, so a run goes on until the test calls
// finishFavoriteRun(). That leaves two separate steps in the test's hands: ending the current run,
// and turn(), which lets the next waiting one start. Each test and each data row gets its own
// shelf, window and runner.
class TestFavoriteQueueViews final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeUserPrompts> m_prompts;
    // The window is built from this shelf's id, so the shelf is made before it and reset after it.
    std::unique_ptr<FavoriteTestShelf> m_shelf;
    // The window has no parent to delete it; cleanup() does, and the pointer then goes null by
    // itself.
    QPointer<ShelfWindowView> m_view;
    // Id of the one rename preset in the store. The favourites made here all refer to it.
    QUuid m_presetID;
    // Runs handed to the tool starter, in starting order. A waiting run is not in it until its
    // turn comes.
    QList<QueuedFavoriteRun> m_started;

    // Dereferences the window and its runner unchecked, so it may be called only between init()
    // and cleanup().
    FavoriteRunner& runner() const { return *m_view->favoriteRunner(); }
    ShelfProgressRingButton* ring() const { return m_view->headerBar()->ringButton(); }
    // Looked up anew on each call, since the popover is made on demand and destroyed when
    // dismissed; null while there is none.
    FavoriteQueuePopover* popover() const { return m_view->findChild<FavoriteQueuePopover*>(); }
    // Advances the test scheduler by no time at all, which is enough for the step that starts the
    // next waiting run after one has finished.
    void turn() { m_shelf->env.scheduler().advance(0); }

    // The label is what the queue shows after the tool's name: "F1" reads "Rename: F1" there.
    ShelfFavoriteAction favorite(const QString& label) const {
        ShelfFavoriteAction f = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, m_presetID);
        f.customLabel = label;
        return f;
    }
    // With nothing running before, the first tap starts F1 and the rest wait: tapNumbered(8)
    // leaves F1 running and F2 to F8 queued.
    void tapNumbered(int n) {
        for (int i = 1; i <= n; ++i)
            runner().runOrQueueFavorite(favorite(u'F' + QString::number(i)));
    }
    // Ends the current run as a success. The run id is an optional dereferenced here, so a run
    // must be going. The next one does not start until turn().
    void finishRunning() { runner().finishFavoriteRun(*runner().runningRunID(), true); }
    // Goes through a real click on the ring instead of setting the runner's flag. Returns null if
    // no popover is visible afterwards, so callers verify the result before using it.
    FavoriteQueuePopover* openPopover() {
        QTest::mouseClick(ring(), Qt::LeftButton);
        FavoriteQueuePopover* shown = popover();
        return shown && shown->isVisible() ? shown : nullptr;
    }
    // Takes the object name, which must exist in the popover: callers use the result without a
    // null check.
    static QLabel* label(QWidget* in, const char* name) {
        return in->findChild<QLabel*>(QLatin1String(name));
    }
    // The running favourite has a badge too, so this gives one more entry than rowTitles() while
    // something runs. isVisibleTo() leaves out badges hidden inside the popover, whether or not
    // the popover itself is on screen.
    static QStringList rowBadges(QWidget* popover) {
        QStringList out;
        for (auto* badge : popover->findChildren<FavoriteQueueIndexBadge*>())
            if (badge->isVisibleTo(popover))
                out << badge->text();
        return out;
    }
    // Lists the waiting favourites; the running one has its own label, favoriteQueueRunningLabel.
    static QStringList rowTitles(QWidget* popover) {
        QStringList out;
        for (auto* title : popover->findChildren<QLabel*>(QStringLiteral("favoriteQueueRowTitle")))
            if (title->isVisibleTo(popover))
                out << title->text();
        return out;
    }
    // False for a hidden child and for a missing one alike, so !isShown() does not prove that the
    // widget exists.
    static bool isShown(QWidget* popover, const char* name) {
        QWidget* child = popover->findChild<QWidget*>(QLatin1String(name));
        return child && child->isVisibleTo(popover);
    }

private Q_SLOTS:
    // The file and the preset are in place before the window and its runner are made, and the tool
    // starter is replaced before any tap can start a run.
    void init() {
        m_prompts = std::make_unique<FakeUserPrompts>();
        m_shelf = std::make_unique<FavoriteTestShelf>();
        m_shelf->addFile(QStringLiteral("a.txt"));
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        // Favourites find their preset by id, so it has to be in the store for them to run.
        m_shelf->presets.get().setRenamePresets({rename});
        m_presetID = rename.id;
        m_started.clear();
        m_view = new ShelfWindowView(m_shelf->id);
        // Notes the run and reports no end, so the runner goes on treating it as running.
        runner().setToolStarter(
            [this](FavoriteRunner&, const QueuedFavoriteRun& run) { m_started.append(run); });
        m_view->show();
        // The clicks and the popover's position on screen need a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    // Takes things down in the reverse order of init(): first the window, then what it was built
    // on.
    void cleanup() {
        delete m_view;
        // Objects that asked for deleteLater() are destroyed here, while the shelf still exists,
        // instead of in some later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_shelf.reset();
        m_prompts.reset();
    }

    // The ring opens the queue only while favourites run or wait; otherwise it does what it always does.
    void ringTapWithAndWithoutFavoriteActivity_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("opensQueue");
        QTest::newRow("idle, nothing queued: customizer") << "idle" << false;
        QTest::newRow("another job runs: cancel") << "job" << false;
        QTest::newRow("a favourite runs") << "running" << true;
        QTest::newRow("runs wait, ring idle between runs") << "between" << true;
    }
    void ringTapWithAndWithoutFavoriteActivity() {
        QFETCH(QString, state);
        QFETCH(bool, opensQueue);
        int jobCancels = 0;
        // A job that no favourite started: the ring is busy, but not with favourite activity, so
        // the tap has to reach this cancel handler.
        if (state == QLatin1String("job"))
            m_view->shelfProgress()->start(QStringLiteral("Archive"), [&jobCancels] { ++jobCancels; });
        if (state == QLatin1String("running"))
            tapNumbered(1);
        // F1 has finished and turn() is left out on purpose, so F2 still waits. The phase is idle
        // as in the first row, yet the tap must open the queue and not the customizer.
        if (state == QLatin1String("between")) {
            tapNumbered(2);
            finishRunning();
            QCOMPARE(m_view->shelfProgress()->phase(), Phase::idle());
        }
        // Kept to show that opening the queue or the customizer leaves the phase alone; only the
        // cancelled job goes back to idle.
        const Phase before = m_view->shelfProgress()->phase();
        QCOMPARE(ring()->isFavoriteActivity(), opensQueue);

        QTest::mouseClick(ring(), Qt::LeftButton);
        // The runner's flag and the popover on screen are checked separately, since one could
        // change without the other.
        QCOMPARE(runner().showFavoriteQueuePopover(), opensQueue);
        QCOMPARE(popover() && popover()->isVisible(), opensQueue);
        QCOMPARE(m_view->showCustomizer(), state == QLatin1String("idle"));
        QCOMPARE(jobCancels, state == QLatin1String("job") ? 1 : 0);
        QCOMPARE(m_view->shelfProgress()->phase(), state == QLatin1String("job") ? Phase::idle() : before);
    }

    // The popover follows the runner while it stays open, down to the empty queue; the ring's activity and
    // count follow along.
    void popoverFollowsTheRunsUntilAllFinished() {
        // The ring counts the seven that wait, F2 to F8, while the popover's badges number all
        // eight places with the running one as 1.
        tapNumbered(8);
        QCOMPARE(ring()->queueCount(), 7);
        FavoriteQueuePopover* shown = openPopover();
        QVERIFY(shown);
        QCOMPARE(shown->width(), FavoriteQueuePopover::popoverWidth);
        QCOMPARE(label(shown, "favoriteQueueTitle")->text(), QStringLiteral("Favorite Queue"));
        QVERIFY(isShown(shown, "cancelCurrentButton"));
        QVERIFY(isShown(shown, "clearWaitingButton"));
        QCOMPARE(label(shown, "favoriteQueueRunningNow")->text(), QStringLiteral("Running Now"));
        QCOMPARE(label(shown, "favoriteQueueRunningLabel")->text(), QStringLiteral("Rename: F1"));
        QCOMPARE(rowBadges(shown), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(rowTitles(shown).size(), 7);
        QCOMPARE(rowTitles(shown).last(), QStringLiteral("Rename: F8"));
        QVERIFY(!isShown(shown, "favoriteQueueEmptyText"));
        // Attached to the ring: just under it, centred on it where the screen allows.
        const QRect ringRect(ring()->mapToGlobal(QPoint(0, 0)), ring()->size());
        // Either side of the ring passes, as the room on the screen decides; overlapping it
        // vertically does not.
        QVERIFY(shown->geometry().top() > ringRect.bottom() || shown->geometry().bottom() < ringRect.top());

        // Each turn() starts the next run, so finishRunning() finds one to end in all eight
        // rounds; the last turn() finds nothing waiting.
        for (int i = 0; i < 8; ++i) {
            finishRunning();
            turn();
        }
        QCOMPARE(m_started.size(), 8);
        QVERIFY(shown->isVisible());
        QVERIFY(runner().showFavoriteQueuePopover());
        QVERIFY(!isShown(shown, "cancelCurrentButton"));
        QVERIFY(!isShown(shown, "clearWaitingButton"));
        QVERIFY(!isShown(shown, "favoriteQueueRunningRow"));
        QVERIFY(rowBadges(shown).isEmpty());
        // With nothing running either, the text differs from the "No more favorites are queued."
        // shown beside a run that is still going.
        QCOMPARE(label(shown, "favoriteQueueEmptyText")->text(), QStringLiteral("No favorites are queued."));
        QVERIFY(isShown(shown, "favoriteQueueEmptyText"));
        QVERIFY(!ring()->isFavoriteActivity());
        QCOMPARE(ring()->queueCount(), 0);
    }

    // "Clear Waiting" empties the queue at once; the rows fold away while the running one goes on.
    void clearWaitingKeepsTheRunningFavorite() {
        tapNumbered(4);
        FavoriteQueuePopover* shown = openPopover();
        QVERIFY(shown);
        // Measured with three waiting rows, to compare with the height once they are gone.
        const int fullHeight = shown->height();
        shown->findChild<QToolButton*>(QStringLiteral("clearWaitingButton"))->click();
        QVERIFY(runner().favoriteQueue().isEmpty());
        QCOMPARE(label(shown, "favoriteQueueEmptyText")->text(),
                 QStringLiteral("No more favorites are queued."));
        QVERIFY(isShown(shown, "favoriteQueueEmptyText"));
        QVERIFY(!isShown(shown, "clearWaitingButton"));
        QVERIFY(isShown(shown, "cancelCurrentButton"));
        // The queue was empty right after the click, but the rows take a while to go, so this
        // check waits where those above do not.
        QTRY_VERIFY(rowTitles(shown).isEmpty());
        QVERIFY(shown->height() < fullHeight);
        QVERIFY(shown->isVisible());
        QCOMPARE(runner().runningFavoriteLabel(), QStringLiteral("Rename: F1"));
        QCOMPARE(m_started.size(), 1);
        // A scheduled step must not bring a cleared run back: F1 stays the only one started.
        turn();
        QCOMPARE(m_started.size(), 1);
    }

    // "Cancel Current" resets the ring at once; the popover keeps showing the run until it has ended.
    void cancelCurrentResetsTheRingAtOnce() {
        tapNumbered(2);
        int toolCancels = 0;
        // Acts as a tool that drives the ring itself and brings its own cancel handler, which the
        // button must call exactly once.
        runner().setFavoriteProgressIsManagedByTool(true);
        m_view->shelfProgress()->setCancelHandler([&toolCancels] { ++toolCancels; });
        FavoriteQueuePopover* shown = openPopover();
        QVERIFY(shown);
        shown->findChild<QToolButton*>(QStringLiteral("cancelCurrentButton"))->click();
        QCOMPARE(toolCancels, 1);
        QCOMPARE(m_view->shelfProgress()->phase(), Phase::idle());
        QVERIFY(shown->isVisible());
        QVERIFY(isShown(shown, "favoriteQueueRunningRow"));
        // nullopt ends the run as neither success nor failure. The run id is still set here
        // although the ring is idle already; after turn() F2 runs and nothing waits behind it.
        runner().finishFavoriteRun(*runner().runningRunID(), std::nullopt);
        turn();
        QCOMPARE(label(shown, "favoriteQueueRunningLabel")->text(), QStringLiteral("Rename: F2"));
        QCOMPARE(label(shown, "favoriteQueueEmptyText")->text(),
                 QStringLiteral("No more favorites are queued."));
    }

    // Only a click outside closes it, and that clears the flag; a new tap opens a new one.
    void clickOutsideDismisses() {
        tapNumbered(1);
        // A guarded pointer, so that the wait below sees the popover destroyed and not merely
        // hidden.
        QPointer<FavoriteQueuePopover> shown = openPopover();
        QVERIFY(shown);
        // The point is relative to the popover, so it lies 20 pixels left of and above its corner.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(-20, -20));
        QTRY_VERIFY(!shown);
        QVERIFY(!runner().showFavoriteQueuePopover());
        QVERIFY(openPopover());
        QVERIFY(runner().showFavoriteQueuePopover());
    }

    // A right click on the ring opens the queue menu, built from the runner at that moment; with nothing
    // running or waiting no menu opens.
    void ringContextMenu() {
        // Returns the texts of the menu's lines and triggers "Clear Queue" on the way if it is
        // there. Reading a menu with waiting runs therefore also empties the queue, which the
        // checks after the second call rely on.
        auto rightClick = [this] {
            QStringList seen;
            // Set up before the event is sent, so that it also fires if the menu blocks inside
            // sendEvent() in a loop of its own; closing the menu then lets sendEvent() return.
            // Otherwise processEvents() fires it, before seen, held by reference, goes out of
            // scope.
            QTimer::singleShot(0, this, [&seen] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    seen = menuActionTexts(*menu);
                    for (QAction* action : menu->actions())
                        if (action->text() == QLatin1String("Clear Queue"))
                            action->trigger();
                    menu->close();
                }
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    ring()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(ring(), &event);
            QCoreApplication::processEvents();
            return seen;
        };
        QVERIFY(rightClick().isEmpty());

        runner().runOrQueueFavorite(favorite(QStringLiteral("R&D")));
        runner().runOrQueueFavorite(favorite(QStringLiteral("Next")));
        // A single "&" in a menu text marks a shortcut letter, so the label's own one must be
        // doubled. The "-" stands for the separator.
        QCOMPARE(rightClick(),
                 (QStringList{"Running: Rename: R&&D", "Queued: Rename: Next", "-", "Clear Queue"}));
        QVERIFY(runner().favoriteQueue().isEmpty());
        QCOMPARE(ring()->queueCount(), 0);
        QVERIFY(ring()->isFavoriteActivity());
        // Clearing took the waiting run alone, so the menu is down to the running line, without
        // separator or "Clear Queue".
        QCOMPARE(rightClick(), QStringList{"Running: Rename: R&&D"});
    }

    // BRIMVALE_SCREENSHOTS names a folder to keep the popover and the menu in every theme.
    void looksInEachTheme_data() { ThemeScreenshots::addRows(); }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        // Desktop palette and theme setting are set independently, so a theme is also seen on a
        // desktop of the other brightness.
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        runner().runOrQueueFavorite(favorite(QStringLiteral("Weekly report")));
        // "Weekly report" runs already, so all ten of these wait and fill the list.
        tapNumbered(10);
        FavoriteQueuePopover* shown = openPopover();
        QVERIFY(shown);
        QCoreApplication::processEvents();
        const QImage popover = shown->grab().toImage();
        QVERIFY(ThemeScreenshots::keep(popover, QStringLiteral("favoritequeue-popover"), theme, darkDesktop));
        // Whole lines that read against the popover; "Running now" is in the secondary colour.
        qDebug() << PictureChecks::cutTexts(shown);
        for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
            qDebug() << b->objectName() << b->text() << b->size() << b->sizeHint() << b->isVisibleTo(shown);
        QCOMPARE(PictureChecks::cutTexts(shown), QStringList());
        // Collects every faint label with its ratio, so one failure names them all instead of
        // stopping at the first.
        QStringList faint;
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(shown) || label->text().isEmpty())
                continue;
            const bool secondary = label->objectName() == QLatin1String("favoriteQueueRunningNow");
            // The grab is in device pixels and the label's geometry in logical ones, hence the
            // pixel ratio passed along.
            const double ratio = PictureChecks::inkContrast(
                popover, PictureChecks::areaIn(shown, label, popover.devicePixelRatio()));
            if (ratio < (secondary ? 3.0 : 4.5))
                faint.append(label->text() + u' ' + QString::number(ratio));
        }
        QCOMPARE(faint, QStringList());
        // The screen itself is grabbed under X11 alone; other platforms, the offscreen one among
        // them, skip this picture.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // The popover where it opens, under the ring of its window, as the screen shows it.
            QTest::qWait(100);
            const QRect area = m_view->frameGeometry().united(shown->geometry()).adjusted(-8, -8, 8, 8);
            const QImage screen = QGuiApplication::primaryScreen()
                                      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                      .toImage();
            QVERIFY(
                ThemeScreenshots::keep(screen, QStringLiteral("favoritequeue-window"), theme, darkDesktop));
        }
        // Made directly instead of by a right click: popup() returns at once and leaves the menu
        // open to be grabbed.
        FavoriteQueueMenu menu(runner(), m_view);
        menu.popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        const QImage items = menu.grab().toImage();
        QVERIFY(ThemeScreenshots::keep(items, QStringLiteral("favoritequeue-menu"), theme, darkDesktop));
        // What the menu offers to do reads against it (the running and queued lines are greyed, as
        // items that do nothing are).
        int offered = 0;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isEnabled())
                continue;
            const QRect line = menu.actionGeometry(action);
            // actionGeometry() is in logical pixels and the picture in device pixels. At a ratio
            // of 2, a line at (4, 30) sized 120 by 20 is found at (8, 60) sized 240 by 40.
            const qreal scale = items.devicePixelRatio();
            const double ratio =
                PictureChecks::inkContrast(items, QRect(line.topLeft() * scale, line.size() * scale));
            QVERIFY2(ratio >= 4.5, qPrintable(action->text() + u' ' + QString::number(ratio)));
            ++offered;
        }
        // Without this the loop would also pass if every line were disabled. Ten runs wait, so
        // "Clear Queue" has to be on offer.
        QVERIFY(offered > 0);
        menu.close();
        shown->close();
        // These settings are shared by the whole process, so the theme is put back for whatever
        // runs next.
        AppSettings::shared().setTheme(AppTheme::system);
    }
};

// Creates the QApplication that widgets need and runs the slots. The class with Q_OBJECT lives in
// this .cpp, so its moc output has to be included below.
QTEST_MAIN(TestFavoriteQueueViews)
#include "tst_favoritequeueviews.moc"
