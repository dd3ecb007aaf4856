// The application type and the tray item's label: the show-all and new-shelf hot keys, the tutorial on
// first opening of the list, the quit command, the restore of open shelves, the requests to open shelves,
// and the painted tray icon.
#include "ConversionTestSupport.h"
#include "KeptPicture.h"
#include "NotificationPosts.h"
#include "SecretTestTools.h"
#include "app/TerminationSignals.h"
#include "app_ui/AppDelegate.h"
#include "app_ui/BrimvaleApp.h"
#include "app_ui/ShelfListPopup.h"
#include "app_ui/ShelfWindowGroup.h"
#include "app_ui/TrayIcon.h"
#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "platform/StoredFileWriter.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tutorial_ui/TutorialWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include "DesktopPalette.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

#include <functional>
#include <memory>
#include <utility>

namespace {
Shelf shelfNamed(const QString& name) {
    return Shelf::create(name, ShelfColorData::fromColor(Qt::red), QStringLiteral("tray"));
}

// Windows of the program whose identifier holds the shelf's UUID.
int windowsOf(const QUuid& id) {
    const QString uuid = id.toString(QUuid::WithoutBraces).toUpper();
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->objectName().contains(uuid) ? 1 : 0;
    return count;
}

// Opaque pixels of `image` inside `area` (in pixels) that are mostly of `color`.
int visibleShelfWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->isVisible() && w->objectName().startsWith(QLatin1StringView("brimvale-shelf-")) ? 1 : 0;
    return count;
}

// A hidden top-level widget that counts how often its class is asked for: every walk over the program's
// top-level widgets that looks at their class asks each one.
class WalkCounter final : public QWidget {
public:
    mutable int asked = 0;
    const QMetaObject* metaObject() const override {
        ++asked;
        return QWidget::metaObject();
    }
    void* qt_metacast(const char* name) override {
        ++asked;
        return QWidget::qt_metacast(name);
    }
};

// From inside the event loop: a new loop drops the Quit events posted before it started.
void postQuitEvent() {
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
}

QByteArray storedFile(const QString& name) {
    QFile file(AppPaths::applicationSupport() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int pixelsLike(const QImage& image, const QRect& area, std::function<bool(QColor)> test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += (c.alpha() > 200 && test(c)) ? 1 : 0;
        }
    return n;
}
} // namespace

class TestBrimvaleApp final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<BrimvaleApp> m_app;

    ManualScheduler& clock() { return m_scheduler->get(); }
    ShelfManager& manager() { return m_app->manager(); }
    QUuid add(const QString& name) {
        const Shelf shelf = shelfNamed(name);
        manager().appendShelf(shelf);
        return shelf.id;
    }
    QList<QUuid> addOpenShelves(int count) {
        QList<QUuid> ids;
        for (int i = 0; i < count; ++i) {
            ids << add(QStringLiteral("Shelf %1").arg(i));
            manager().markShelfOpen(ids.last());
        }
        return ids;
    }
    // Calls `turnEnded` with the number of windows the group opened on each turn of the (manual) event
    // loop: a call made as a turn opens its first window runs before the turn that the restore asks for
    // next.
    void watchWindowsPerTurn(std::function<void(int)> turnEnded) {
        auto openedThisTurn = std::make_shared<int>(0);
        connect(&m_app->windowGroup(), &ShelfWindowGroup::windowOpened, this,
                [this, openedThisTurn, turnEnded = std::move(turnEnded)] {
                    if ((*openedThisTurn)++ == 0)
                        Scheduler::shared().after(0, this, [openedThisTurn, turnEnded] {
                            turnEnded(std::exchange(*openedThisTurn, 0));
                        });
                });
    }

private Q_SLOTS:
    void init() {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        UserDefaults::standard().remove(BrimvaleApp::hasSeenTutorialKey);
        ShelfWindowPlacementHints::pendingShelfWindowPlacement.reset();
        ShelfWindowPlacementHints::centerNextShelfWindow = false;
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_app = std::make_unique<BrimvaleApp>();
        AppSettings::shared().setInputMonitoringGranted(true);
    }

    void cleanup() {
        TutorialWindowController::shared().dismiss();
        m_app.reset();
        qDeleteAll(QApplication::topLevelWidgets());
        m_scheduler.reset();
        SecretStore::setBackend(nullptr);
    }

    // --- Show-all hot key ---

    void showAllToggle_data() {
        QTest::addColumn<int>("visibleWindows"); // of two shelf windows
        QTest::newRow("none visible") << 0;
        QTest::newRow("one of two visible") << 1;
        QTest::newRow("all visible") << 2;
    }
    void showAllToggle() {
        QFETCH(int, visibleWindows);
        const QUuid a = add(QStringLiteral("A"));
        const QUuid b = add(QStringLiteral("B"));
        m_app->windowGroup().open(a);
        m_app->windowGroup().open(b);
        if (visibleWindows < 2) {
            m_app->windowGroup().window(b)->hide();
            manager().hideShelf(b);
        }
        if (visibleWindows < 1)
            m_app->windowGroup().window(a)->hide();
        // Never taken for shelf windows, however they look.
        QWidget settingsLike;
        settingsLike.setObjectName(QStringLiteral("Settings-0000-0000-0000-000000000000000"));
        settingsLike.show();
        QWidget tutorialLike;
        tutorialLike.setObjectName(QStringLiteral("Tutorial-0000-0000-0000-000000000000000"));
        tutorialLike.show();
        NotificationPosts showAll(AppNotifications::showAllShelves);

        m_app->toggleShelvesAtCursor();

        QWidget* wa = m_app->windowGroup().window(a);
        QWidget* wb = m_app->windowGroup().window(b);
        switch (visibleWindows) {
        case 0:
            QCOMPARE(showAll.all.size(), 1);
            QVERIFY(ShelfWindowPlacementHints::pendingShelfWindowPlacement.has_value());
            // The label brought every shelf back and out of the hidden set; no window was made.
            QVERIFY(wa->isVisible() && wb->isVisible());
            QVERIFY(manager().userHiddenShelfIDs().isEmpty());
            QCOMPARE(windowsOf(a) + windowsOf(b), 2);
            break;
        case 1:
            QCOMPARE(showAll.all.size(), 0);
            QVERIFY(wa->isVisible() && wb->isVisible());
            QCOMPARE(manager().userHiddenShelfIDs(), QSet<QUuid>{b});
            break;
        case 2: {
            QCOMPARE(showAll.all.size(), 0);
            QVERIFY(!wa->isVisible() && !wb->isVisible());
            QCOMPARE(manager().userHiddenShelfIDs(), (QSet<QUuid>{a, b}));
            clock().advance(300);
            StoredFileWriter::shared().flush();
            QFile hidden(AppPaths::applicationSupport() + QStringLiteral("/hidden-shelf-ids.json"));
            QVERIFY(hidden.open(QIODevice::ReadOnly));
            const QByteArray stored = hidden.readAll();
            QVERIFY(stored.contains(AppSettings::shelfKey(a).toUtf8()));
            QVERIFY(stored.contains(AppSettings::shelfKey(b).toUtf8()));
            // Pressed again: everything comes back, and the placement waits for a new window.
            m_app->toggleShelvesAtCursor();
            QVERIFY(wa->isVisible() && wb->isVisible());
            QVERIFY(manager().userHiddenShelfIDs().isEmpty());
            QVERIFY(ShelfWindowPlacementHints::pendingShelfWindowPlacement.has_value());
            break;
        }
        }
        QVERIFY(settingsLike.isVisible() && tutorialLike.isVisible());
    }

    // --- New-shelf hot key ---

    void newShelfHotKeyCreatesOneShelfAndOpensIt() {
        NotificationPosts opens(AppNotifications::openSpecificShelf);
        NotificationPosts creates(AppNotifications::createNewShelf);
        bool centredWhenOpened = false;
        // Set before the shelf exists, so its window, made later, is centred.
        connect(&manager(), &ShelfManager::shelvesChanged, this,
                [&] { centredWhenOpened = ShelfWindowPlacementHints::centerNextShelfWindow; });
        m_app->createShelfFromHotkey();
        QCOMPARE(manager().shelves().size(), 1);
        const Shelf shelf = manager().shelves().first();
        QCOMPARE(shelf.name, QStringLiteral("New Shelf"));
        QCOMPARE(shelf.icon, QStringLiteral("tray"));
        QCOMPARE(opens.all.size(), 1);
        QCOMPARE(opens.all.first().value(QStringLiteral("id")), QVariant::fromValue(shelf.id));
        QCOMPARE(creates.all.size(), 0);
        QVERIFY(centredWhenOpened);
        QCOMPARE(windowsOf(shelf.id), 1);
    }

    // --- Tutorial ---

    void tutorialShowsOnceAfterTheListFirstAppears() {
        ShelfListPopup& list = m_app->shelfList();
        list.popUp(QRect());
        clock().advance(BrimvaleApp::tutorialDelayMs - 1);
        QVERIFY(!TutorialWindowController::shared().isPresented());
        // Opened again within the delay: still one panel.
        list.hide();
        list.popUp(QRect());
        clock().advance(1);
        QVERIFY(TutorialWindowController::shared().isPresented());
        QWidget* panel = TutorialWindowController::shared().panel();
        clock().advance(BrimvaleApp::tutorialDelayMs);
        QCOMPARE(TutorialWindowController::shared().panel(), panel);
        QVERIFY(!m_app->hasSeenTutorial());

        panel->close();
        QVERIFY(m_app->hasSeenTutorial());
        QVERIFY(UserDefaults::standard().boolean(BrimvaleApp::hasSeenTutorialKey));
        list.hide();
        list.popUp(QRect());
        clock().advance(BrimvaleApp::tutorialDelayMs);
        QVERIFY(!TutorialWindowController::shared().isPresented());
    }

    // --- Quit ---

    void quitCommandIsCtrlAltQ_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("quits");
        QTest::newRow("Ctrl+Alt+Q") << int(Qt::ControlModifier | Qt::AltModifier) << true;
        QTest::newRow("Ctrl+Q") << int(Qt::ControlModifier) << false;
    }
    void quitCommandIsCtrlAltQ() {
        QFETCH(int, modifiers);
        QFETCH(bool, quits);
        ShelfListPopup& list = m_app->shelfList();
        list.popUp(QRect());
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTest::keyClick(&list, Qt::Key_Q, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_app->delegate().isTerminating(), quits);
        QCOMPARE(m_app->quitAction()->text(), QStringLiteral("Quit Brimvale"));
    }

    void quitKeepsOpenShelvesRecorded() {
        const QList<QUuid> ids{add(QStringLiteral("A")), add(QStringLiteral("B")), add(QStringLiteral("C"))};
        for (const QUuid& id : ids) {
            manager().markShelfOpen(id);
            m_app->windowGroup().open(id);
        }
        m_app->delegate().applicationDidFinishLaunching();
        m_app->terminate();
        m_app.reset();
        ShelfManager next;
        QCOMPARE(next.openShelfIDs(), (QSet<QUuid>(ids.begin(), ids.end())));
        QCOMPARE(next.shelves().size(), 3);
    }

    // Every way the program ends: shelf windows close only once it is terminating, so their shelves stay
    // recorded as open, and the list's waiting save is on disk before the program is gone.
    void everyWayOfEndingKeepsOpenShelvesAndWritesSaves_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Quit Brimvale") << QStringLiteral("command");
        QTest::newRow("QCoreApplication::quit") << QStringLiteral("quit");
        QTest::newRow("Quit event") << QStringLiteral("event");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
        QTest::newRow("SIGINT") << QStringLiteral("SIGINT");
        QTest::newRow("session manager") << QStringLiteral("session");
    }
    void everyWayOfEndingKeepsOpenShelvesAndWritesSaves() {
        QFETCH(QString, way);
        const QList<QUuid> ids{add(QStringLiteral("A")), add(QStringLiteral("B"))};
        for (const QUuid& id : ids)
            m_app->windowGroup().open(id);
        QTRY_COMPARE(visibleShelfWindows(), 2);
        QCOMPARE(manager().openShelfIDs(), (QSet<QUuid>(ids.begin(), ids.end())));
        m_app->delegate().applicationDidFinishLaunching();
        Shelf renamed = *manager().shelf(ids[0]);
        renamed.name = QStringLiteral("Renamed before the end");
        manager().updateShelf(renamed);

        TerminationSignals signals_;
        connect(&signals_, &TerminationSignals::terminationRequested, m_app.get(), &BrimvaleApp::terminate);
        if (way == QLatin1StringView("command")) {
            QTimer::singleShot(0, m_app->quitAction(), &QAction::trigger);
        } else if (way == QLatin1StringView("quit")) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else if (way == QLatin1StringView("event")) {
            QTimer::singleShot(0, qApp, postQuitEvent);
        } else if (way.startsWith(QLatin1StringView("SIG"))) {
            QVERIFY(signals_.isInstalled());
            ::raise(way == QLatin1StringView("SIGTERM") ? SIGTERM : SIGINT);
        } else {
            // Logging out: the session manager asks to save, the window manager may close our windows,
            // then the session manager's "die" arrives as a Quit event.
            auto* session = qApp->findChild<QSessionManager*>();
            QVERIFY(session);
            Q_EMIT qGuiApp->commitDataRequest(*session);
            QVERIFY(m_app->delegate().isTerminating());
            QVERIFY(storedFile(QStringLiteral("shelves.json")).contains("Renamed before the end"));
            for (QWidget* window : QApplication::topLevelWidgets())
                window->close();
            QTimer::singleShot(0, qApp, postQuitEvent);
        }
        QObject deadline;
        QTimer::singleShot(20'000, &deadline, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);

        QVERIFY(m_app->delegate().isTerminating());
        QCOMPARE(visibleShelfWindows(), 0);
        QCOMPARE(manager().openShelfIDs(), (QSet<QUuid>(ids.begin(), ids.end())));
        const QByteArray open = storedFile(QStringLiteral("openShelves.json"));
        for (const QUuid& id : ids)
            QVERIFY(open.contains(id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
        QVERIFY(storedFile(QStringLiteral("shelves.json")).contains("Renamed before the end"));
    }

    // A save that cannot be written (a full disk, a data folder that cannot be written) is told to the
    // user, also when it fails at quit, once for a file that keeps failing.
    void aFailedSaveIsToldToTheUser() {
        RecordingNotificationServer server;
        const QString storage = AppPaths::applicationSupport();
        QVERIFY(QDir(storage).removeRecursively());
        const auto restore = qScopeGuard([&storage] { QFile::remove(storage); });
        // A file in the data folder's place: nothing can be written in it.
        QFile blocker(storage);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        add(QStringLiteral("Unsaved"));
        clock().advance(300);
        add(QStringLiteral("Unsaved too"));
        m_app->prepareToTerminate();
        QTRY_COMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().first, QStringLiteral("Brimvale could not save your changes"));
        QVERIFY2(
            server.received.first().second.startsWith(QStringLiteral("shelves.json could not be written: ")),
            qPrintable(server.received.first().second));
        QTest::qWait(200);
        QCOMPARE(server.received.size(), 1);
    }

    // --- Restore and the requests the label answers ---

    void restoreOpensOpenShelvesThatAreNotHidden() {
        const QUuid open = add(QStringLiteral("open"));
        const QUuid hidden = add(QStringLiteral("open but hidden"));
        const QUuid closed = add(QStringLiteral("closed"));
        const QUuid gone = QUuid::createUuid();
        manager().markShelfOpen(open);
        manager().markShelfOpen(hidden);
        manager().hideShelf(hidden);
        manager().setOpenShelfIDs(manager().openShelfIDs() + QSet<QUuid>{gone});

        m_app->trayIcon().show();
        QCOMPARE(windowsOf(open), 0);
        clock().advance(0);
        QCOMPARE(windowsOf(open), 1);
        QCOMPARE(windowsOf(hidden), 0);
        QCOMPARE(windowsOf(closed), 0);
        QCOMPARE(windowsOf(gone), 0);
        QVERIFY(manager().openShelfIDs().contains(gone));

        // An ordered-out window is left as it is by the later runs.
        m_app->windowGroup().window(open)->hide();
        clock().advance(TrayIcon::restoreAgainDelayMs);
        EventBus::shared().post(AppNotifications::restoreAllShelves);
        QCOMPARE(windowsOf(open), 1);
        QVERIFY(!m_app->windowGroup().window(open)->isVisible());

        // Show-all brings it back, and opens and unhides the hidden one.
        EventBus::shared().post(AppNotifications::showAllShelves);
        QVERIFY(m_app->windowGroup().window(open)->isVisible());
        QCOMPARE(windowsOf(hidden), 1);
        QCOMPARE(windowsOf(closed), 1);
        QVERIFY(manager().userHiddenShelfIDs().isEmpty());
    }

    void restoreAfterLaunchIsPostedOnce() {
        NotificationPosts restores(AppNotifications::restoreAllShelves);
        const QUuid id = add(QStringLiteral("A"));
        manager().markShelfOpen(id);
        m_app->start();
        clock().advance(0);
        QCOMPARE(windowsOf(id), 1); // the label's own first restore
        // Closed before the launch finishes: recorded closed, then open again.
        m_app->windowGroup().closeAll();
        manager().markShelfOpen(id);
        clock().advance(0);
        clock().advance(AppDelegate::restoreDelayMs);
        QCOMPARE(restores.all.size(), 1);
        QCOMPARE(windowsOf(id), 1);
        clock().advance(60'000);
        QCOMPARE(restores.all.size(), 1);
    }

    // Many open shelves come back a few windows per turn of the event loop, each window once, also when
    // the launch's restore runs while the first is still under way; no window's opening walks the
    // program's windows.
    void manyShelvesAreRestoredAFewWindowsPerTurn() {
        const int count = 40;
        const QList<QUuid> ids = addOpenShelves(count);
        WalkCounter sentinel;
        sentinel.setObjectName(QStringLiteral("walkCounter"));
        sentinel.asked = 0;
        QList<int> perTurn;
        watchWindowsPerTurn([&perTurn](int opened) {
            perTurn << opened;
            if (perTurn.size() == 2)
                EventBus::shared().post(AppNotifications::restoreAllShelves);
        });
        m_app->trayIcon().show();
        clock().advance(0);
        clock().advance(TrayIcon::restoreAgainDelayMs);
        for (const QUuid& id : ids)
            QCOMPARE(windowsOf(id), 1);
        QVERIFY2(perTurn.size() >= count / TrayIcon::restoreWindowsPerStep,
                 qPrintable(QString::number(perTurn.size())));
        for (int opened : std::as_const(perTurn))
            QVERIFY2(opened <= TrayIcon::restoreWindowsPerStep, qPrintable(QString::number(opened)));
        QVERIFY2(sentinel.asked < count, qPrintable(QString::number(sentinel.asked)));
    }

    // "Show all" with many shelves opens a few windows per turn as the restore does: the program answers
    // between them. A shelf removed meanwhile gets no window; a quit ends it.
    void showAllOpensAFewWindowsPerTurn() {
        const int count = 3 * TrayIcon::restoreWindowsPerStep + 2;
        QList<QUuid> ids;
        for (int i = 0; i < count; ++i)
            ids << add(QStringLiteral("Shelf %1").arg(i));
        QList<int> perTurn;
        watchWindowsPerTurn([&perTurn](int opened) { perTurn << opened; });
        int shownWhenAnsweredFirst = -1;

        EventBus::shared().post(AppNotifications::showAllShelves);
        Scheduler::shared().after(0, this, [&] { shownWhenAnsweredFirst = visibleShelfWindows(); });
        // Asked again on the way: nothing opens twice.
        EventBus::shared().post(AppNotifications::showAllShelves);
        manager().setShelves(manager().shelves().mid(0, count - 1));
        clock().advance(0);

        QVERIFY2(shownWhenAnsweredFirst > 0 && shownWhenAnsweredFirst < count - 1,
                 qPrintable(QString::number(shownWhenAnsweredFirst)));
        for (int i = 0; i < count - 1; ++i)
            QCOMPARE(windowsOf(ids[i]), 1);
        QCOMPARE(windowsOf(ids.last()), 0);
        QCOMPARE(visibleShelfWindows(), count - 1);
        for (int opened : std::as_const(perTurn))
            QVERIFY2(opened <= TrayIcon::restoreWindowsPerStep, qPrintable(QString::number(opened)));

        m_app->windowGroup().closeAll();
        EventBus::shared().post(AppNotifications::showAllShelves);
        m_app->terminate();
        clock().advance(0);
        QCOMPARE(visibleShelfWindows(), TrayIcon::restoreWindowsPerStep);
    }

    // A quit while the windows come back ends the restore: no window opens afterwards, and every shelf,
    // with a window or still waiting for one, stays recorded as open.
    void aQuitDuringTheRestoreEndsItAndKeepsShelvesOpen() {
        const int count = 40;
        const QList<QUuid> ids = addOpenShelves(count);
        int turns = 0;
        watchWindowsPerTurn([this, &turns](int) {
            if (++turns == 2)
                m_app->terminate();
        });
        m_app->start();
        clock().advance(0);
        clock().advance(AppDelegate::restoreDelayMs + TrayIcon::restoreAgainDelayMs);
        QVERIFY(m_app->delegate().isTerminating());
        QCOMPARE(turns, 2);
        QCOMPARE(visibleShelfWindows(), 2 * TrayIcon::restoreWindowsPerStep);
        m_app.reset();
        const ShelfManager next;
        QCOMPARE(next.openShelfIDs(), (QSet<QUuid>(ids.begin(), ids.end())));
    }

    // Not at the first read of the password, which may never come: once, when launching has finished.
    void oldArchivePasswordMovesOnceTheTrayIconShows() {
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>(true));
        const QString key = QStringLiteral("archivePassword");
        UserDefaults::standard().setString(key, QStringLiteral("hunter2"));
        m_app->start();
        QVERIFY(UserDefaults::standard().contains(key));
        clock().advance(0);
        QTRY_VERIFY(!UserDefaults::standard().contains(key));
        QCOMPARE(
            secret_test::read(AppSettings::archivePasswordService(), AppSettings::archivePasswordAccount())
                .value(),
            std::optional<QString>(QStringLiteral("hunter2")));
    }

    void openSpecificShelfNeedsAUuidValue_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("opens");
        QTest::newRow("uuid") << "uuid" << true;
        QTest::newRow("uuid from a shelf hot key") << "hotkey" << true;
        QTest::newRow("uuid as text") << "text" << false;
        QTest::newRow("no id") << "none" << false;
    }
    void openSpecificShelfNeedsAUuidValue() {
        QFETCH(QString, form);
        QFETCH(bool, opens);
        const QUuid id = add(QStringLiteral("A"));
        manager().hideShelf(id);
        QVariantMap info;
        if (form == QLatin1String("uuid") || form == QLatin1String("hotkey"))
            info.insert(QStringLiteral("id"), QVariant::fromValue(id));
        if (form == QLatin1String("hotkey"))
            info.insert(QStringLiteral("fromHotkey"), true);
        if (form == QLatin1String("text"))
            info.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
        EventBus::shared().post(AppNotifications::openSpecificShelf, info);
        QCOMPARE(windowsOf(id), opens ? 1 : 0);
        QCOMPARE(manager().userHiddenShelfIDs().contains(id), !opens);
        // Asked again: the same window comes forward, no second one.
        EventBus::shared().post(AppNotifications::openSpecificShelf, info);
        QCOMPARE(windowsOf(id), opens ? 1 : 0);
    }

    void createNewShelfRequestsWithinTheIntervalAreDropped_data() {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("shelves");
        QTest::newRow("0.3 s apart") << 300 << 1;
        QTest::newRow("exactly 0.4 s apart") << 400 << 1;
        QTest::newRow("0.5 s apart") << 500 << 2;
    }
    void createNewShelfRequestsWithinTheIntervalAreDropped() {
        QFETCH(int, gapMs);
        QFETCH(int, shelves);
        EventBus::shared().post(AppNotifications::createNewShelf);
        clock().advance(gapMs);
        EventBus::shared().post(AppNotifications::createNewShelf);
        QCOMPARE(manager().shelves().size(), shelves);
        for (const Shelf& shelf : manager().shelves()) {
            QCOMPARE(shelf.name, QStringLiteral("New Shelf"));
            QVERIFY(manager().openShelfIDs().contains(shelf.id));
            QCOMPARE(windowsOf(shelf.id), 1);
        }
    }

    // A window the group made for a shelf that is gone never registers and closes on the next turn;
    // until then it is the shelf's window, and a second request makes no other.
    void aWindowOfAGoneShelfIsNotMadeTwice() {
        const QUuid gone = QUuid::createUuid();
        const auto viewsOfGone = [&gone] {
            int count = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const auto* view = qobject_cast<ShelfWindowView*>(w);
                count += view && view->shelfID() == gone ? 1 : 0;
            }
            return count;
        };
        m_app->windowGroup().open(gone);
        m_app->windowGroup().open(gone);
        QCOMPARE(viewsOfGone(), 1);
        clock().advance(0);
        QTRY_COMPARE(viewsOfGone(), 0);
    }

    void deletingAShelfClosesItsWindow() {
        const QUuid id = add(QStringLiteral("A"));
        m_app->windowGroup().open(id);
        QCOMPARE(windowsOf(id), 1);
        manager().deleteShelf(*manager().shelf(id));
        QTRY_COMPARE(windowsOf(id), 0);
    }

    // --- The painted icon ---

    // However many digits, the badge stays whole inside the icon and hides at most half of the symbol.
    void badgeLeavesTheSymbolInSight_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("files");
        for (int size : {16, 22, 32})
            for (qint64 files : {qint64(1), qint64(42), qint64(123), qint64(12345)})
                QTest::addRow("%d px, %lld", size, static_cast<long long>(files)) << size << files;
    }
    void badgeLeavesTheSymbolInSight() {
        QFETCH(int, size);
        QFETCH(qint64, files);
        const TrayIcon::Layout placed = TrayIcon::layout(files, size);
        const QRectF icon(0, 0, size, size);
        QVERIFY(!placed.badge.isEmpty());
        QVERIFY(icon.contains(placed.badge));
        QVERIFY(icon.contains(placed.symbol));
        QVERIFY2(placed.symbol.height() >= size * 0.3, qPrintable(QString::number(placed.symbol.height())));
        const QRectF covered = placed.symbol.intersected(placed.badge);
        const qreal hidden =
            covered.width() * covered.height() / (placed.symbol.width() * placed.symbol.height());
        QVERIFY2(hidden <= 0.5, qPrintable(QString::number(hidden)));
        QFont font;
        font.setBold(true);
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(placed.fontPixels);
        QVERIFY(QFontMetricsF(font).horizontalAdvance(QString::number(files)) <= placed.badge.width());
        const QImage image = TrayIcon::render(files, false, size);
        QVERIFY(KeptPicture::keep(image.scaled(size * 8, size * 8),
                                  QStringLiteral("tray-%1-%2.png").arg(size).arg(files)));
    }

    void iconShowsTheBadgeAndTheWarningMark_data() {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<bool>("warning");
        QTest::newRow("plain") << qint64(0) << false;
        QTest::newRow("one file") << qint64(1) << false;
        QTest::newRow("five digits") << qint64(12345) << false;
        QTest::newRow("warning") << qint64(0) << true;
    }
    void iconShowsTheBadgeAndTheWarningMark() {
        QFETCH(qint64, files);
        QFETCH(bool, warning);
        const int size = 32;
        const QImage plain = TrayIcon::render(0, false, size);
        const QImage image = TrayIcon::render(files, warning, size);
        const QRect topRight(size / 2, 0, size / 2, size / 3);
        const int orange = pixelsLike(image, topRight, [](QColor c) {
            return c.red() > 200 && c.blue() < 80 && c.green() > 100 && c.green() < 200;
        });
        QCOMPARE(orange > 0, warning);
        QCOMPARE(image == plain, files == 0 && !warning);
        if (files > 0) {
            // The badge widens with the number and never leaves the icon.
            const QImage one = TrayIcon::render(1, false, size);
            const auto width = [&](const QImage& img) {
                int left = size;
                for (int x = 0; x < size; ++x)
                    if (img.pixelColor(x, size - 2) != plain.pixelColor(x, size - 2))
                        left = std::min(left, x);
                return size - left;
            };
            QVERIFY(width(image) >= width(one));
            QVERIFY(width(image) <= size);
        }
        m_app->trayIcon().setTotalFiles(files);
        QCOMPARE(m_app->trayIcon().totalFiles(), files);
    }

    // The icon is drawn at the size and pixel ratio asked for, as render draws it, also at sizes between
    // the usual ones; a non-square space gets the square icon in its middle.
    void iconIsDrawnAtTheSizeAskedFor() {
        m_app->trayIcon().setTotalFiles(7);
        const QIcon icon = m_app->trayIcon().icon();
        for (const int size : {16, 22, 23, 48}) {
            for (const qreal dpr : {1.0, 2.0}) {
                const QImage drawn = icon.pixmap(QSize(size, size), dpr).toImage();
                QCOMPARE(drawn.size(), QSize(size, size) * dpr);
                QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                         TrayIcon::render(7, !AppSettings::shared().inputMonitoringGranted(), size, dpr));
            }
        }
        QImage wide(40, 24, QImage::Format_ARGB32_Premultiplied);
        wide.fill(Qt::transparent);
        {
            QPainter painter(&wide);
            icon.paint(&painter, wide.rect());
        }
        const QImage middle = wide.copy(8, 0, 24, 24);
        QCOMPARE(middle, TrayIcon::render(7, !AppSettings::shared().inputMonitoringGranted(), 24));
        m_app->trayIcon().setTotalFiles(0);
    }

    // The warning mark comes and goes with the grant; the grant asked again with the same answer (at
    // each launch step and restore) leaves the icon as it is drawn.
    void iconFollowsTheInputMonitoringGrant() {
        AppSettings& settings = AppSettings::shared();
        for (const bool granted : {false, true}) {
            settings.setInputMonitoringGranted(granted);
            const QIcon drawn = m_app->trayIcon().icon();
            QCOMPARE(drawn.pixmap(QSize(22, 22), 1.0)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     TrayIcon::render(0, !granted, 22));
            settings.setInputMonitoringGranted(granted);
            QCOMPARE(m_app->trayIcon().icon().cacheKey(), drawn.cacheKey());
        }
    }

    void iconFollowsTheDesktopColours() {
        QApplication::setPalette(DesktopPalette::light());
        QTest::qWait(0);
        const auto symbolPixels = [this](bool whiteOnes) {
            const QImage image = m_app->trayIcon().icon().pixmap(32).toImage();
            return pixelsLike(image, image.rect(), [whiteOnes](QColor c) {
                return whiteOnes ? c.lightness() > 200 : c.lightness() < 60;
            });
        };
        QVERIFY(symbolPixels(false) > 0);
        QCOMPARE(symbolPixels(true), 0);
        QApplication::setPalette(DesktopPalette::dark());
        QTRY_VERIFY(symbolPixels(true) > 0);
        QCOMPARE(symbolPixels(false), 0);
        QApplication::setPalette(DesktopPalette::light());
    }

    // No tool window has been opened since the start, and still the favourite asks for its folder.
    void aFavoriteThatAsksEachTimeAsksFromAFreshStart() {
        const QUuid id = add(QStringLiteral("Inbox"));
        ShelfSelection selection;
        ShelfProgressState progress;
        FavoriteRunner runner(manager(), id, selection, progress);
        ShelfFavoriteAction favorite;
        favorite.id = QUuid::createUuid();
        favorite.tool = ShelfFavoriteToolKind::flatten;
        favorite.destinationMode = ShelfFavoriteDestinationMode::askEachTime;

        QString asked;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&asked] {
            if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asked = panel->windowTitle();
                panel->reject();
            }
        });
        answer.start();
        QVERIFY(!runner.prepareFavoriteForRun(favorite));
        QCOMPARE(asked, FavoriteNames::outputFolderPanelMessage(ShelfFavoriteToolKind::flatten));
    }

    void totalFilesFollowsTheShelves() {
        QCOMPARE(m_app->totalFiles(), 0);
        Shelf shelf = shelfNamed(QStringLiteral("A"));
        shelf.files.append(ShelfFile());
        shelf.files.append(ShelfFile());
        manager().appendShelf(shelf);
        QCOMPARE(m_app->totalFiles(), 2);
        QCOMPARE(m_app->trayIcon().totalFiles(), 2);
    }
};

QTEST_MAIN(TestBrimvaleApp)
#include "tst_brimvaleapp.moc"
