#include "app_ui/BrimvaleApp.h"

#include "app/ServiceWiring.h"
#include "app_ui/AppDelegate.h"
#include "app_ui/AppWindows.h"
#include "app_ui/GuiServiceWiring.h"
#include "app_ui/NewShelf.h"
#include "app_ui/ShelfListPopup.h"
#include "app_ui/ShelfView.h"
#include "app_ui/ShelfWindowGroup.h"
#include "app_ui/TrayIcon.h"
#include "app_ui/UpdaterController.h"
#include "hotkeys/HotkeyManager.h"
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/StoredFileWriter.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserDefaults.h"
#include "platform_ui/DesktopScreens.h"
#include "platform_ui/WheelNeedsFocus.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsView.h"
#include "shelf_ui/FileIconCache.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tutorial_ui/TutorialWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"
#include "windows_ui/WindowPlacement.h"

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {
BrimvaleApp* g_running = nullptr;

// Qt's X11 support ends the program with exit() when the X connection breaks, with no Quit event and no
// return from the event loop: the saves are handed over here then.
void saveAtExit() {
    QCoreApplication* app = QCoreApplication::instance();
    if (g_running && app && QThread::currentThread() == app->thread())
        g_running->prepareToTerminateAtExit();
}

// Shelf windows among the program's windows: an identifier of at least 36 characters with a "-",
// and not the settings window or the tutorial panel.
QList<QWidget*> shelfWindows() {
    QList<QWidget*> found;
    const QList<QWidget*> windows = AppWindows::all();
    for (QWidget* window : windows) {
        const QString id = AppWindows::identifier(window);
        if (id.size() < 36 || !id.contains(QLatin1Char('-')) ||
            id.startsWith(QLatin1StringView("Settings")) || id.startsWith(QLatin1StringView("Tutorial")))
            continue;
        found.append(window);
    }
    return found;
}
} // namespace

BrimvaleApp::BrimvaleApp(const AppInfo& info, QObject* parent)
    : QObject(parent)
    , m_appSettings(AppSettings::shared())
    , m_delegate(std::make_unique<AppDelegate>(info))
    , m_manager(std::make_unique<ShelfManager>())
    , m_group(std::make_unique<ShelfWindowGroup>()) {
    // Shelf windows to restore will want the fonts, and those with files the icon readers and the icon
    // theme: loaded while the program is set up and the tray takes the icon in, the theme in a turn of
    // its own before the windows paint, as only the main thread may read it. A start with none may
    // never draw a text.
    const QSet<QUuid>& open = m_manager->openShelfIDs();
    if (!open.isEmpty()) {
        m_restoreHasFiles = std::any_of(open.cbegin(), open.cend(),
                                        [this](const QUuid& id) { return m_manager->fileCount(id) > 0; });
        m_fontLoader = ShelfFonts::loadInBackground(
            [withFiles = m_restoreHasFiles, devicePixelRatio = qGuiApp->devicePixelRatio()] {
                ShelfHeaderBar::prepareSymbols(devicePixelRatio);
                if (withFiles)
                    FileIconCache::prepareShared();
            });
    }
    m_locator.setWindowGroup(m_group.get());
    ShelfWindowLocator::setShared(&m_locator);
    // Made before the handler is registered, so that they are still there when it runs.
    StoredFileWriter::shared();
    UserDefaults::standard();
    static const bool atExitRegistered = std::atexit(&saveAtExit) == 0;
    Q_UNUSED(atExitRegistered);
    g_running = this;
    // Favourites and the shelves ask and warn before any tool window has been opened.
    WidgetUserPrompts::install();
    WheelNeedsFocus::install();
    // Before the first turn of the event loop, where the shelf manager's hot-key upkeep runs.
    ServiceWiring::connectSettings(m_appSettings);
    ServiceWiring::connectShelfManager(*m_manager);
    ServiceWiring::connectStoredFileWriter(StoredFileWriter::shared(), *this);
    // Before the defaults are first written, which leaves out a preset list they could not read: the
    // store keeps such a list aside as it loads.
    PresetStore::shared();
    GuiServiceWiring::connectHotkeys();
    GuiServiceWiring::connectFavorites();
    ShelfWindowView::setTerminationQuery([] {
        const AppDelegate* delegate = AppDelegate::shared();
        return delegate && delegate->isTerminating();
    });
    HotkeyManager& hotkeys = HotkeyManager::shared();
    hotkeys.setOnShowApp([this] { toggleShelvesAtCursor(); });
    hotkeys.setOnNewShelf([this] { createShelfFromHotkey(); });
    TaskbarPolicy::setApplier([this](bool show) { m_taskbar.setShowInTaskbar(show); });

    m_quit = new QAction(QStringLiteral("Quit Brimvale"), this);
    m_quit->setObjectName(QStringLiteral("quitBrimvale"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, &BrimvaleApp::terminate);
    m_group->addWindowAction(m_quit);

    m_trayIcon = std::make_unique<TrayIcon>(*m_manager, *m_group);
    m_trayIcon->setTotalFiles(totalFiles());
    connect(m_manager.get(), &ShelfManager::shelvesChanged, this,
            [this] { m_trayIcon->setTotalFiles(totalFiles()); });

    connect(m_trayIcon->systemTrayIcon(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::Context)
                    return;
                if (m_popup && m_popup->isVisible())
                    m_popup->hide();
                else if (!m_popup || !m_popup->justClosed())
                    showShelfList();
            });
    // The session manager ends the program with a Quit event, and the window manager may close our
    // windows first: both must find the program already terminating.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &BrimvaleApp::prepareToTerminate);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && AppDelegate::shared() == m_delegate.get())
            m_delegate->applicationDidBecomeActive();
    });
}

BrimvaleApp::~BrimvaleApp() {
    // Not past the application's end.
    if (m_fontLoader)
        m_fontLoader->wait();
    if (g_running == this)
        g_running = nullptr;
    HotkeyManager::shared().setOnShowApp(nullptr);
    HotkeyManager::shared().setOnNewShelf(nullptr);
    TaskbarPolicy::setApplier(nullptr);
    // Shelf windows close while the delegate still exists, so a quit keeps them recorded as open.
    m_group->closeAll();
    ShelfWindowView::setTerminationQuery({});
    delete m_settings.data();
    m_popup.reset();
    m_trayIcon.reset();
    if (ShelfWindowLocator::shared() == &m_locator)
        ShelfWindowLocator::setShared(nullptr);
}

void BrimvaleApp::makeShelfList() {
    ShelfView::Environment environment;
    environment.openWindow = [this](const QUuid& id) { m_group->open(id); };
    environment.openSettings = [this] { openSettings(); };
    environment.quit = [this] { terminate(); };
    environment.dismiss = [this] { m_popup->hide(); };
    m_shelfView = new ShelfView(*m_manager, std::move(environment));
    m_popup = std::make_unique<ShelfListPopup>(m_shelfView);
    m_popup->addAction(m_quit);
    connect(m_popup.get(), &ShelfListPopup::appeared, this, [this] {
        scheduleTutorialOnFirstAppear();
        m_shelfView->refreshOnAppear();
    });
}

ShelfListPopup& BrimvaleApp::shelfList() {
    if (!m_popup)
        makeShelfList();
    return *m_popup;
}

ShelfView& BrimvaleApp::shelfView() {
    if (!m_popup)
        makeShelfList();
    return *m_shelfView;
}

bool BrimvaleApp::start() {
    const bool restoring = !m_manager->openShelfIDs().isEmpty();
    if (restoring)
        X11Window::askStandardAtoms();
    m_hasTray = m_trayIcon->show();
    // What the shelf windows to restore need is made ready while the tray takes the icon in, a wait for
    // this thread: the first window would otherwise stop for it. The display's answers (the atoms their
    // showing names, whether a compositor runs) are asked for ahead and come meanwhile.
    if (restoring) {
        auto prepareAndRestore = [this] {
            X11Window::askCompositor();
            QStringList names;
            for (const Shelf& shelf : m_manager->shelves()) {
                if (m_manager->openShelfIDs().contains(shelf.id))
                    names.append(shelf.name);
            }
            ShelfHeaderBar::prepare(names, m_restoreHasFiles, qGuiApp->devicePixelRatio());
            // The toolkit connects its accessibility bridge when the first window names a control for
            // screen readers: now, in the same wait, rather than in the first shelf window.
            QAccessible::isActive();
            // The tray has mostly shown the icon by now; the windows then come before the toolkit's turn
            // for the tray's messages, which draws the icon right after them.
            m_trayIcon->restoreIfShown();
        };
        // The icon theme, which only this thread may read, in a turn of its own before the windows: read
        // right after them, it kept the first shown window from painting for as long.
        if (m_restoreHasFiles) {
            Scheduler::shared().after(0, this, [this, prepareAndRestore] {
                FileIconCache::prepareTheme();
                Scheduler::shared().after(0, this, prepareAndRestore);
            });
        } else {
            Scheduler::shared().after(0, this, prepareAndRestore);
        }
    }
    if (!m_hasTray)
        std::fprintf(stderr, "brimvale: no system tray here; start brimvale again to open the shelf list\n");
    // After the tray icon: nothing of the launch services delays its showing, nor the keychain that the
    // password migration may wait for.
    Scheduler::shared().after(0, m_delegate.get(), [this] {
        m_delegate->applicationDidFinishLaunching();
        m_appSettings.migrateArchivePassword();
    });
    return m_hasTray;
}

qint64 BrimvaleApp::totalFiles() const {
    qint64 total = 0;
    for (const Shelf& shelf : m_manager->shelves())
        total += m_manager->fileCount(shelf.id);
    return total;
}

bool BrimvaleApp::hasSeenTutorial() const {
    return UserDefaults::standard().boolean(hasSeenTutorialKey);
}

void BrimvaleApp::setHasSeenTutorial(bool seen) {
    UserDefaults::standard().setBool(hasSeenTutorialKey, seen);
}

void BrimvaleApp::toggleShelvesAtCursor() {
    const QPointF pointer = DesktopScreens::cursorPosition();
    const QList<QWidget*> windows = shelfWindows();
    const bool anyVisible =
        std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
    const bool allVisible =
        std::all_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
    // Activating the program brings nothing forward by itself here: each case raises what it shows.
    if (!anyVisible) {
        ShelfWindowPlacementHints::pendingShelfWindowPlacement = pointer;
        EventBus::shared().post(AppNotifications::showAllShelves);
        return;
    }
    if (!allVisible) {
        for (QWidget* window : windows) {
            window->show();
            window->raise();
            if (!window->isVisible())
                positionWindow(window, pointer);
        }
        return;
    }
    for (QWidget* window : windows) {
        window->hide();
        const QUuid id = QUuid::fromString(AppWindows::identifier(window).right(36));
        if (!id.isNull() && ShelfManager::shared())
            ShelfManager::shared()->hideShelf(id);
    }
}

void BrimvaleApp::createShelfFromHotkey() {
    ShelfWindowPlacementHints::centerNextShelfWindow = true;
    if (ShelfManager* manager = ShelfManager::shared()) {
        const Shelf shelf = makeNewShelf();
        manager->appendShelf(shelf);
        EventBus::shared().post(AppNotifications::openSpecificShelf,
                                {{QStringLiteral("id"), QVariant::fromValue(shelf.id)}});
    } else {
        EventBus::shared().post(AppNotifications::createNewShelf);
    }
}

void BrimvaleApp::scheduleTutorialOnFirstAppear() {
    shelfView().reload();
    if (hasSeenTutorial())
        return;
    Scheduler::shared().after(tutorialDelayMs, this, [this] {
        TutorialWindowController::shared().show([this] { setHasSeenTutorial(true); });
    });
}

void BrimvaleApp::openSettings() {
    if (!m_settings) {
        SettingsEnvironment environment;
        SettingsUpdaterAccess& updater = environment.updater;
        updater.isAvailable = [] { return AppDelegate::shared() != nullptr; };
        updater.activate = [this] {
            if (m_settings)
                m_settings->activateWindow();
        };
        updater.checkForUpdates = [] {
            AppDelegate::shared()->updaterController()->updater()->checkForUpdates();
        };
        updater.setAutomaticallyChecksForUpdates = [](bool on) {
            AppDelegate::shared()->updaterController()->updater()->setAutomaticallyChecksForUpdates(on);
        };
        updater.willShowOwnWindow = [] { return AppDelegate::shared()->updaterWillShowOwnWindow(); };
        updater.startUpdateWindowFocusTimer = [] { AppDelegate::shared()->startUpdateWindowFocusTimer(); };
        m_settings = new SettingsView(*m_manager, std::move(environment));
        m_settings->setAttribute(Qt::WA_QuitOnClose, false);
        m_settings->addAction(m_quit);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void BrimvaleApp::terminate() {
    prepareToTerminate();
    if (m_delegate->isTerminating())
        QCoreApplication::quit();
}

void BrimvaleApp::prepareToTerminate() {
    if (!m_delegate->applicationShouldTerminate())
        return;
    // A session manager may kill the program soon after asking; nothing waits for a timer.
    m_manager->prepareToQuit();
    // main() lets the keychain's write land once the event loop is over.
    m_appSettings.storeArchivePassword();
    UserDefaults::standard().synchronize();
}

void BrimvaleApp::prepareToTerminateAtExit() {
    m_delegate->applicationShouldTerminate();
    m_manager->prepareToQuit(false);
    UserDefaults::standard().synchronize();
}

bool BrimvaleApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == qApp) {
        prepareToTerminate();
        // Qt closes the visible windows one by one and walks every widget of the program again after
        // each: with many shelves that alone took seconds. Hidden now, the shelf windows are skipped
        // there and destroyed with the application. Not deleted here: the quit may come from a key
        // pressed in one of them.
        if (m_delegate->isTerminating())
            m_group->hideAll();
    }
    return QObject::eventFilter(watched, event);
}

void BrimvaleApp::reopen() {
    bool visible = false;
    for (QWidget* window : AppWindows::all())
        visible = visible || window->isVisible();
    m_delegate->applicationShouldHandleReopen(visible);
    if (!m_hasTray)
        showShelfList();
}

void BrimvaleApp::showShelfList() {
    const QRect icon = m_hasTray ? m_trayIcon->systemTrayIcon()->geometry() : QRect();
    ShelfListPopup& list = shelfList();
    shelfView().reloadIfStale();
    list.popUp(icon);
}
