#pragma once

#include "platform/AppInfo.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

struct AppcastItem;
class QWidget;
class UpdaterController;

// The application's delegate: launch, activation, reopen and quit; the launch services; the updater's
// delegate; and the timers that bring the settings and update windows forward. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr int restoreDelayMs = 300;
    static constexpr int updateFocusIntervalMs = 250;
    static constexpr int updateFocusMaxTicks = 32;
    static constexpr int settingsFocusIntervalMs = 150;
    static constexpr int settingsFocusMaxTicks = 20;

    // `info` is the information file the updater reads; tests give their own.
    explicit AppDelegate(const AppInfo& info = AppInfo::main(), QObject* parent = nullptr);
    ~AppDelegate() override;

    // Absent until launching has finished.
    static AppDelegate* shared();

    // Set once termination was accepted; shelf windows closing then stay recorded as open.
    bool isTerminating() const { return m_isTerminating; }

    // --- Application events ---
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Always agrees to terminate now.
    bool applicationShouldTerminate();
    void startAppServices(bool restoreShelves);

    // --- Updater ---
    // Made on first use.
    UpdaterController* updaterController();
    bool updaterWillShowOwnWindow() const { return m_updaterWillShowOwnWindow; }
    // The nightly feed while the nightly channel is chosen; none means the stable feed.
    std::optional<QString> feedAddress() const;
    // Whether this build names a feed that a check on the chosen channel would read.
    bool hasUpdateFeed() const;
    bool allowsGentleReminders() const { return true; }
    void updateWindowWillShow(bool willShowOwnWindow, const AppcastItem& item, bool userInitiated);
    void updateFound(const AppcastItem& item);
    void noUpdateFound();
    void updateAborted(const QString& message);

    // --- Focus timers ---
    void startUpdateWindowFocusTimer();
    void startSettingsWindowFocusTimer();
    // Gives the update window the program's light or dark look.
    static void restyleUpdateWindow(QWidget* window);

Q_SIGNALS:
    // The launch services were run.
    void appServicesStarted();

private:
    // Each returns true when the timer is to stop.
    bool updateWindowFocusTick();
    bool settingsWindowFocusTick();
    // Runs `tick` every `intervalMs` until it returns true or has run `maxTicks` times.
    void startFocusTimer(int intervalMs, int maxTicks, bool (AppDelegate::*tick)());
    void refreshInputMonitoring();

    static QPointer<AppDelegate> s_shared;
    AppInfo m_info;
    bool m_isTerminating = false;
    UpdaterController* m_updaterController = nullptr;
    bool m_updaterWillShowOwnWindow = false;
    bool m_didRestoreShelves = false;
};
