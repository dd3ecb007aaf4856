// Folder choosers and questions open above the window they belong to, even when that window is always
// on top, and above the program's other windows, and take the focus from it.
#include "PictureShelf.h"
#include "X11Probe.h"
#include "app_ui/ShelfView.h"
#include "favorites/FavoriteRunner.h"
#include "hotkeys_ui/ShelfShortcutAlert.h"
#include "platform/ScreenSpace.h"
#include "platform/UserPrompts.h"
#include "platform_ui/DesktopScreens.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "settings_ui/SettingsView.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Whether `dialog` stacks above every other window of the program that is shown (at least one).
bool stacksAboveTheOthers(QWidget* dialog) {
    // The window manager keeps this list from bottom to top, so a larger index means nearer to the
    // viewer.
    const QList<WId> stacking = X11Probe::rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    // A dialog that the window manager has not listed yet gets -1. Any other listed window then
    // has a larger index, so the answer is false until the dialog appears in the list.
    const qsizetype dialogAt = stacking.indexOf(dialog->winId());
    int below = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == dialog || !window->isVisible())
            continue;
        const qsizetype at = stacking.indexOf(window->winId());
        // A window without an entry has no place in the order, so it neither fails the check nor
        // counts as lying below.
        if (at < 0)
            continue;
        if (at > dialogAt)
            return false;
        ++below;
    }
    // Without the count, a dialog with no other window around it would pass although nothing had
    // been compared.
    return below > 0;
}

bool isActive(WId window) {
    return X11Probe::rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")) == QList<WId>{window};
}
} // namespace

class TestDialogStackingX11 final : public QObject {
    Q_OBJECT

    PictureShelf m_inbox;
    ShelfProgressState m_progress;
    // Each QPointer turns null when its window is destroyed, so cleanup() can delete it after a
    // row that never made one.
    QPointer<ShelfWindowView> m_shelf;
    QPointer<SettingsView> m_settings;
    std::unique_ptr<ShelfView> m_list;

    // The window the user works in (shown, then made active) and what makes it ask.
    struct Asker {
        QWidget* window;
        // Run by the test once the window is active. It has to come back only after its dialog has
        // gone, because the result is checked right behind the call.
        std::function<void()> ask;
    };

    ShelfWindowView* showShelf() {
        // The position is handed over through a static, which is set before the window is
        // constructed.
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(300, 300), DesktopScreens::primaryGeometry());
        m_shelf = new ShelfWindowView(m_inbox.id);
        m_shelf->show();
        return m_shelf;
    }

    // The settings window on the pane at `index`, over a shelf window that it overlaps.
    Asker settingsPane(int index, const char* button) {
        showShelf();
        m_settings = new SettingsView(*m_inbox.manager);
        // 50 pixels left of and above the point asked for the shelf, (300, 300), so that the two
        // windows overlap.
        m_settings->move(250, 250);
        m_settings->show();
        m_settings->tabs()->setCurrentIndex(index);
        QWidget* pane = m_settings->pane(index);
        // The button is looked up when the action runs, not here. The lambda keeps the bare
        // pointer to its name, so callers have to pass a string that lives on, such as a literal.
        return {m_settings.data(),
                [pane, button] { pane->findChild<QAbstractButton*>(QLatin1String(button))->click(); }};
    }

    // Turns a row's text into a window and an action. The ifs are tried in order and the last
    // return takes whatever matched none of them, which is how the "shelf" row gets its question.
    Asker owner(const QString& kind) {
        const QList<ShelfFile>& files = m_inbox.files;
        if (kind == QLatin1String("flatten")) {
            FlattenToFolderWindowController::shared().show(files, QStringLiteral("Inbox"), std::nullopt, {});
            QWidget* panel = FlattenToFolderWindowController::shared().panel();
            return {panel,
                    [panel] { panel->findChild<QAbstractButton*>(QStringLiteral("chooseButton"))->click(); }};
        }
        if (kind == QLatin1String("convert")) {
            ConversionOptionsWindowController::shared().show(files, QStringLiteral("Inbox"), &m_progress, {},
                                                             std::nullopt);
            QWidget* panel = ConversionOptionsWindowController::shared().panel();
            return {panel, [panel] {
                        // The options appear once the files have been looked at.
                        const auto choose = [panel] {
                            return panel->findChild<QAbstractButton*>(QStringLiteral("chooseFolder"));
                        };
                        // On a timeout the macro records the failure and returns from this lambda
                        // alone, so the click is skipped and the test function carries on to its
                        // own checks.
                        QTRY_VERIFY_WITH_TIMEOUT(choose(), 10000);
                        choose()->click();
                    }};
        }
        if (kind == QLatin1String("export")) {
            // Archiving each file on its own asks for the folder once the panel has closed, over the
            // shelf the panel was opened from.
            showShelf();
            ZipOptionsWindowController::shared().show(files, QStringLiteral("Inbox"), &m_progress,
                                                      std::nullopt, {});
            QWidget* panel = ZipOptionsWindowController::shared().panel();
            return {panel, [panel] {
                        panel->findChild<QAbstractButton*>(QStringLiteral("perFile"))->click();
                        panel->findChild<QAbstractButton*>(QStringLiteral("createButton"))->click();
                    }};
        }
        // The numbers here and below are tab positions, so they have to follow the order of the
        // tabs in the settings window.
        if (kind == QLatin1String("flatten default"))
            return settingsPane(1, "chooseDestination");
        if (kind == QLatin1String("screenshot folder"))
            return settingsPane(5, "changeFolder");
        // Every kind from here on is asked over a plain shelf window, so the shelf is shown once
        // for all of them.
        showShelf();
        if (kind == QLatin1String("shortcut"))
            return {m_shelf.data(), [this] {
                        presentShelfShortcutAlert(*m_inbox.manager->shelf(m_inbox.id), std::nullopt,
                                                  [](auto) {});
                    }};
        if (kind == QLatin1String("rename from the tray list"))
            return {
                m_shelf.data(), [this] {
                    // Held in a member, the list outlives this call and is destroyed in cleanup().
                    m_list = std::make_unique<ShelfView>(*m_inbox.manager, ShelfView::Environment{});
                    // The two waits below stand in for a blocking call: one lasts until a modal
                    // widget appears, the other until the probe has rejected it. Without them the
                    // action would return at once and the test would check its flags before the
                    // probe had fired.
                    m_list->renameShelf(m_inbox.id);
                    // The alert opens on a later turn and runs without blocking.
                    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
                    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
                }};
        if (kind == QLatin1String("favorite folder"))
            return {m_shelf.data(),
                    [] { FavoriteRunner::chooseOutputFolder(QStringLiteral("Choose Zip output folder")); }};
        return {m_shelf.data(), [] {
                    UserPrompts::shared().askChoice(
                        {QStringLiteral("Zip Favorite Output"),
                         QStringLiteral("Where should it go?"),
                         {QStringLiteral("Ask Each Time"), QStringLiteral("Cancel")}});
                }};
    }

private Q_SLOTS:
    void initTestCase() {
        // The checks read X11 window properties, so they mean nothing on another platform. A
        // failure here keeps the test functions from running.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        WidgetUserPrompts::install();
        m_inbox.make();
    }

    // Runs after each row, a failed one too. A window left over would be counted by
    // stacksAboveTheOthers() in the next row.
    void cleanup() {
        delete FlattenToFolderWindowController::shared().panel();
        delete ConversionOptionsWindowController::shared().panel();
        delete ZipOptionsWindowController::shared().panel();
        delete m_settings;
        delete m_shelf;
        m_list.reset();
    }

    void cleanupTestCase() { m_inbox.reset(); }

    // The second text of a row has to match one of the strings in owner(); a misspelt one would
    // quietly test the plain question instead.
    void dialogOpensAboveItsWindowWithTheFocus_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("flatten folder chooser") << QStringLiteral("flatten");
        QTest::newRow("conversion folder chooser") << QStringLiteral("convert");
        QTest::newRow("question over a shelf") << QStringLiteral("shelf");
        QTest::newRow("a shelf's own shortcut") << QStringLiteral("shortcut");
        QTest::newRow("rename from the tray list") << QStringLiteral("rename from the tray list");
        QTest::newRow("export folder chooser") << QStringLiteral("export");
        QTest::newRow("favorite output folder chooser") << QStringLiteral("favorite folder");
        QTest::newRow("settings: flatten folder chooser") << QStringLiteral("flatten default");
        QTest::newRow("settings: screenshot folder chooser") << QStringLiteral("screenshot folder");
    }
    void dialogOpensAboveItsWindowWithTheFocus() {
        QFETCH(QString, owner);
        // The local QString hides the method of the same name, hence the explicit this.
        auto [window, ask] = this->owner(owner);
        QVERIFY(window);
        // The flatten and convert rows open no shelf, and cleanup() has nulled the pointer by
        // then. Their dialog is measured against the panel alone.
        if (m_shelf)
            QVERIFY(QTest::qWaitForWindowExposed(m_shelf));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        const WId ownerId = window->winId();
        // The asking window must hold the focus first; otherwise a focused dialog would not show
        // that it had taken the focus from it.
        QTRY_VERIFY_WITH_TIMEOUT(isActive(ownerId), 5000);

        bool seen = false;
        bool above = false;
        bool focused = false;
        QElapsedTimer watch;
        watch.start();
        QTimer probe;
        probe.setInterval(50);
        connect(&probe, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The window manager may need several turns to settle, so each tick overwrites both
            // flags and the last sample counts.
            seen = true;
            above = stacksAboveTheOthers(dialog);
            focused = isActive(dialog->winId());
            // Rejecting the dialog is what lets the blocked action return. After 5 seconds it is
            // rejected even with a flag still false, so that the test fails instead of hanging.
            if ((above && focused) || watch.elapsed() > 5000) {
                // Stopped before the rejection so that no later tick can overwrite the flags.
                probe.stop();
                dialog->reject();
            }
        });
        // Started before the action, because the ticks have to arrive in the event loop that runs
        // while the dialog is open.
        probe.start();
        ask();
        QVERIFY(seen);
        QVERIFY(above);
        QVERIFY(focused);
    }

    // The settings window opens over a shelf that it overlaps, and stays above the shelves while the
    // user works in it.
    void settingsWindowStaysAboveTheShelves() {
        // The action is not used here, so no button is named.
        auto [window, ask] = settingsPane(0, "");
        Q_UNUSED(ask);
        QVERIFY(QTest::qWaitForWindowExposed(m_shelf));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(stacksAboveTheOthers(window), 5000);
        // The order is upset on purpose; activating and raising the settings window then has to
        // put it back on top.
        m_shelf->raise();
        window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(isActive(window->winId()), 5000);
        window->raise();
        QTRY_VERIFY_WITH_TIMEOUT(stacksAboveTheOthers(window), 5000);
    }
};

QTEST_MAIN(TestDialogStackingX11)
#include "tst_dialogstacking_x11.moc"
