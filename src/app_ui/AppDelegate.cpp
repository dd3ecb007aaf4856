/*
 * Runs the launch services, turns the updater's callbacks into status events on the event bus, and
 * brings the settings and update windows to the front. Launching publishes the shared instance and
 * then goes through startAppServices(), which may run again later but schedules the restoring of
 * shelves only once. The focus timers search the program's windows at intervals until one matches
 * or the ticks run out; the update window gets its colours on the tick that finds it.
 */
#include "app_ui/AppDelegate.h"

#include "app_ui/AppWindows.h"
#include "app_ui/UpdaterController.h"
#include "hotkeys/HotkeyManager.h"
#include "inbound/ScreenshotWatcher.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/SystemColors.h"
#include "platform/Updater.h"
#include "settings/AppSettings.h"
#include "settings/InputMonitoring.h"
#include "settings_ui/SettingsView.h"

#include <QGroupBox>
#include <QPalette>
#include <QWidget>

#include <memory>

// A guarded pointer: once the delegate is destroyed, shared() answers null and not a dangling
// address.
QPointer<AppDelegate> AppDelegate::s_shared;

namespace {
struct UpdateWindowLook {
    QColor background;
    QColor surface;
    QColor border;
    QColor text;
};

UpdateWindowLook updateWindowLook(bool dark) {
    if (dark)
        return {QColor::fromRgbF(0.17f, 0.17f, 0.17f), QColor::fromRgbF(0.11f, 0.11f, 0.11f),
                QColor::fromRgbF(1, 1, 1, 0.12f), Qt::white};
    return {QColor::fromRgbF(0.93f, 0.93f, 0.93f), Qt::white, QColor(0, 0, 0, 25), Qt::black};
}

QPalette paletteFor(const UpdateWindowLook& look, bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, look.background);
    palette.setColor(QPalette::WindowText, look.text);
    palette.setColor(QPalette::Base, look.surface);
    palette.setColor(QPalette::AlternateBase, look.background);
    palette.setColor(QPalette::Text, look.text);
    // Dark buttons take the darker surface, light ones the grey of the window.
    palette.setColor(QPalette::Button, dark ? look.surface : look.background);
    palette.setColor(QPalette::ButtonText, look.text);
    palette.setColor(QPalette::Mid, look.border);
    return palette;
}

// True for every window, so a tick can return this directly to end its timer.
bool raiseWindow(QWidget* window) {
    // The window manager may refuse to give focus; that is not an error.
    window->raise();
    window->activateWindow();
    return true;
}
} // namespace

AppDelegate::AppDelegate(const AppInfo& info, QObject* parent)
    : QObject(parent)
    , m_info(info) {
}

AppDelegate::~AppDelegate() = default;

AppDelegate* AppDelegate::shared() {
    return s_shared.data();
}

void AppDelegate::refreshInputMonitoring() {
    InputMonitoring::refreshGranted();
}

void AppDelegate::applicationDidFinishLaunching() {
    // Comes first, so that whatever the following calls reach can find the delegate. BrimvaleApp
    // also passes activations on only once this is set.
    s_shared = this;
    AppSettings& settings = AppSettings::shared();
    settings.applyTaskbarPolicy();
    refreshInputMonitoring();
    HotkeyManager::shared().registerAll();
    updaterController()->updater()->setAutomaticallyChecksForUpdates(settings.automaticUpdateChecks());
    // Files from other programs arrive through the session bus name, which main() claims before
    // launching finishes; there is no services menu to refresh.
    startAppServices(true);
}

// The permission is read again before the hot keys are registered. Launching has just done both,
// so the two steps have to bear being repeated.
void AppDelegate::startAppServices(bool restoreShelves) {
    refreshInputMonitoring();
    HotkeyManager::shared().registerAll();
    ScreenshotWatcher::shared().startOrStop(AppSettings::shared().screenshotEnabled());
    if (restoreShelves && !m_didRestoreShelves) {
        // Set when the restore is scheduled, not when it happens: a second call within the 300 ms
        // adds no second restore.
        m_didRestoreShelves = true;
        Scheduler::shared().after(restoreDelayMs, this,
                                  [] { EventBus::shared().post(AppNotifications::restoreAllShelves); });
    }
    Q_EMIT appServicesStarted();
}

void AppDelegate::applicationDidBecomeActive() {
    refreshInputMonitoring();
    HotkeyManager::shared().registerAll();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows)
        EventBus::shared().post(AppNotifications::showAllShelves);
    return true;
}

bool AppDelegate::applicationShouldTerminate() {
    // Nothing in this class clears it. It must be set before the shelf windows close, as they ask
    // for it to tell a quit from an ordinary close.
    m_isTerminating = true;
    return true;
}

UpdaterController* AppDelegate::updaterController() {
    if (!m_updaterController)
        m_updaterController = new UpdaterController(m_info, this);
    return m_updaterController;
}

std::optional<QString> AppDelegate::feedAddress() const {
    if (!AppSettings::shared().useNightlyChannel())
        return std::nullopt;
    return m_info.nightlyFeedURL();
}

bool AppDelegate::hasUpdateFeed() const {
    // A nightly address counts only while that channel is chosen: a build with a nightly feed but
    // no stable one answers false on the stable channel.
    return m_info.feedURL().has_value() || feedAddress().has_value();
}

void AppDelegate::updateWindowWillShow(bool willShowOwnWindow, const AppcastItem& item, bool userInitiated) {
    m_updaterWillShowOwnWindow = willShowOwnWindow;
    // A check the user started posts nothing here; updateFound() posts in either case, as it is
    // not told who asked.
    if (!userInitiated) {
        EventBus::shared().post(AppNotifications::updaterStatus,
                                {{QStringLiteral("status"), QStringLiteral("found")},
                                 {QStringLiteral("version"), item.displayVersion()}});
    }
    if (willShowOwnWindow)
        startUpdateWindowFocusTimer();
}

void AppDelegate::updateFound(const AppcastItem& item) {
    EventBus::shared().post(AppNotifications::updaterStatus,
                            {{QStringLiteral("status"), QStringLiteral("found")},
                             {QStringLiteral("version"), item.displayVersion()}});
}

void AppDelegate::noUpdateFound() {
    EventBus::shared().post(AppNotifications::updaterStatus,
                            {{QStringLiteral("status"), QStringLiteral("upToDate")}});
}

void AppDelegate::updateAborted(const QString& message) {
    EventBus::shared().post(
        AppNotifications::updaterStatus,
        {{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("message"), message}});
}

void AppDelegate::startFocusTimer(int intervalMs, int maxTicks, bool (AppDelegate::*tick)()) {
    auto count = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    // The step holds itself only through the scheduled call, so the chain ends with the last tick.
    *step = [this, count, intervalMs, maxTicks, tick, weakStep = std::weak_ptr(step)] {
        ++*count;
        // The count goes up before the test, so with 32 ticks the 33rd call only ends the chain
        // without searching.
        if (*count > maxTicks || (this->*tick)())
            return;
        // Succeeds because the scheduled call running now still holds the step. A strong pointer
        // kept inside the step would form a cycle and never be freed.
        if (auto next = weakStep.lock())
            Scheduler::shared().after(intervalMs, this, [next] { (*next)(); });
    };
    Scheduler::shared().after(intervalMs, this, [step] { (*step)(); });
}

void AppDelegate::startUpdateWindowFocusTimer() {
    // 32 ticks, 250 ms apart, give the window about 8 seconds to appear.
    startFocusTimer(updateFocusIntervalMs, updateFocusMaxTicks, &AppDelegate::updateWindowFocusTick);
}

bool AppDelegate::updateWindowFocusTick() {
    const QList<QWidget*> windows = AppWindows::all();
    for (QWidget* window : windows) {
        if (!window->isVisible())
            continue;
        const QString id = AppWindows::identifier(window);
        // The program's own windows are ruled out by prefix. Any other identifier is enough to
        // count as the update window, so a new kind of named window needs an entry here.
        if (id.startsWith(QLatin1StringView("brimvale-shelf")) ||
            id.startsWith(SettingsView::windowIdentifier) || id.startsWith(QLatin1StringView("Tutorial")))
            continue;
        // Without an identifier, the title must be empty or contain "Update", case included, and
        // the window must have a direct child widget. One still without children is looked at
        // again on the next tick.
        if (id.isEmpty()) {
            const QString title = window->windowTitle();
            const bool titled = title.isEmpty() || title.contains(QLatin1StringView("Update"));
            if (!titled || window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
                continue;
        }
        restyleUpdateWindow(window);
        return raiseWindow(window);
    }
    return false;
}

void AppDelegate::startSettingsWindowFocusTimer() {
    // 20 ticks, 150 ms apart, make about 3 seconds.
    startFocusTimer(settingsFocusIntervalMs, settingsFocusMaxTicks, &AppDelegate::settingsWindowFocusTick);
}

bool AppDelegate::settingsWindowFocusTick() {
    const QList<QWidget*> windows = AppWindows::all();
    for (QWidget* window : windows) {
        const QString id = AppWindows::identifier(window);
        // One match of the three is enough. Unlike in the update search, a hidden window counts
        // too and is shown below.
        if (!id.startsWith(SettingsView::windowIdentifier) && !id.contains(QLatin1StringView("Settings")) &&
            window->windowTitle() != QLatin1StringView("Settings"))
            continue;
        // show() alone would leave a minimised window minimised.
        if (window->isMinimized())
            window->showNormal();
        window->show();
        return raiseWindow(window);
    }
    return false;
}

void AppDelegate::restyleUpdateWindow(QWidget* window) {
    const bool dark = SystemColors::isDark();
    const UpdateWindowLook look = updateWindowLook(dark);
    const QPalette palette = paletteFor(look, dark);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    const QList<QWidget*> views = window->findChildren<QWidget*>();
    for (QWidget* view : views) {
        view->setPalette(palette);
        if (auto* box = qobject_cast<QGroupBox*>(view)) {
            QPalette boxPalette = palette;
            // Sets the box off from the window around it: white on light grey in the light look.
            boxPalette.setColor(QPalette::Window, look.surface);
            box->setPalette(boxPalette);
            box->setAutoFillBackground(true);
            // HexArgb keeps the border's transparency: the light look's black with alpha 25
            // becomes #19000000, where the plain form would give solid #000000.
            box->setStyleSheet(
                QStringLiteral("QGroupBox { background-color: %1; border: 1px solid %2; }")
                    .arg(look.surface.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
        }
    }
}
