#pragma once

#include "platform/AppInfo.h"
#include "settings/SettingEnums.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTabWidget;
class ShelfManager;

// What the About & Notices pane asks of the application's updater. The application fills it from its
// delegate; an empty function stands for a delegate that is not there yet, and then nothing is asked.
struct SettingsUpdaterAccess {
    std::function<bool()> isAvailable;
    // Brings the program's windows forward before a check or an install.
    std::function<void()> activate;
    std::function<void()> checkForUpdates;
    std::function<void(bool)> setAutomaticallyChecksForUpdates;
    std::function<bool()> willShowOwnWindow;
    std::function<void()> startUpdateWindowFocusTimer;

    bool available() const { return isAvailable && isAvailable(); }
};

// What the settings window reaches outside itself; each empty member takes the program's own.
struct SettingsEnvironment {
    // The information file of the running build; the program's own unless a test gives another.
    const AppInfo* info = nullptr;
    SettingsUpdaterAccess updater;
    // Opens an address in the browser; QDesktopServices unless a test answers instead.
    std::function<bool(const QUrl&)> openUrl;
    // The program that writes a format; the archive tools' own lookup unless a test answers.
    std::function<std::optional<QString>(ArchiveFormat)> archiveToolPath;
    // Opens the tutorial panel; the shared tutorial controller unless a test answers.
    std::function<void()> showTutorial;
};

// The settings window: seven tabs over the shared settings, a divider and a footer naming the build.
// Every control writes its setting the moment it changes; there is no Apply step.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // The window's identifier; the focus timers tell the settings window by it.
    static inline const QString windowIdentifier = QStringLiteral("BrimvaleSettings");
    static constexpr int windowWidth = 580;
    static constexpr int windowHeight = 500;

    using Environment = SettingsEnvironment;

    explicit SettingsView(ShelfManager& manager, Environment environment = {}, QWidget* parent = nullptr);

    // "Version <short version> (<build>)", with "Unknown Version" and "?" for missing values.
    static QString versionDisplayString(const AppInfo& info);
    // The short version contains "-nightly" (case-sensitive).
    static bool isNightlyBuild(const AppInfo& info);

    QTabWidget* tabs() const { return m_tabs; }
    // The pane of tab `index`, made now when it was not yet.
    QWidget* pane(int index);

private:
    QWidget* makeFooter(const AppInfo& info);
    void applyLook();

    ShelfManager* m_manager;
    Environment m_environment;
    QList<std::pair<class QToolButton*, QString>> m_tabButtons;
    QList<std::function<QWidget*()>> m_paneFactories;
    QTabWidget* m_tabs;
};
