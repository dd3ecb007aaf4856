#pragma once

#include "app_ui/AppShelfWindowLocator.h"
#include "platform/AppInfo.h"
#include "platform_ui/TaskbarPolicyX11.h"
#include "settings_ui/SettingsView.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

class AppDelegate;
class AppSettings;
class TrayIcon;
class QAction;
class ShelfListPopup;
class ShelfManager;
class ShelfView;
class ShelfWindowGroup;

// The application: its delegate, the shelf manager, the tray item with the shelf list, the shelf
// windows keyed by shelf UUID, the settings window and the quit command; and the actions of the two
// application hot keys. One per process, made by main(). Main thread only.
class BrimvaleApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int tutorialDelayMs = 800;
    static inline const QString hasSeenTutorialKey = QStringLiteral("hasSeenTutorial");

    // `info` is the information file the updater reads; tests give their own.
    explicit BrimvaleApp(const AppInfo& info = AppInfo::main(), QObject* parent = nullptr);
    // Shelf windows go first, while the delegate still says the program is terminating.
    ~BrimvaleApp() override;

    // Puts the tray item on screen (or says how to reach the list without a tray), then finishes
    // launching on the next turn of the event loop. False when the desktop has no tray.
    bool start();

    AppDelegate& delegate() const { return *m_delegate; }
    ShelfManager& manager() const { return *m_manager; }
    ShelfWindowGroup& windowGroup() const { return *m_group; }
    TrayIcon& trayIcon() const { return *m_trayIcon; }
    // The list and its window are made when first asked for: nothing of them is needed before then.
    ShelfListPopup& shelfList();
    ShelfView& shelfView();
    // "Quit Brimvale", Ctrl+Alt+Q in every window of the program.
    QAction* quitAction() const { return m_quit; }
    // The settings window once it was opened, else null.
    SettingsView* settingsWindow() const { return m_settings; }

    qint64 totalFiles() const;
    bool hasSeenTutorial() const;
    void setHasSeenTutorial(bool seen);

    // The show-all hot key.
    void toggleShelvesAtCursor();
    // The new-shelf hot key.
    void createShelfFromHotkey();
    // Each time the shelf list appears.
    void scheduleTutorialOnFirstAppear();
    void openSettings();
    // The quit command: asks the delegate, then leaves the event loop.
    void terminate();
    // Every way the program ends comes here first, before any window closes: the quit command, a Quit
    // event however it was sent, the session manager's request to save before logging out.
    void prepareToTerminate();
    // The same when the program ends in exit() (Qt's X11 support ends it so when the X connection
    // breaks): the saves only, nothing that would paint or wait for an answer.
    void prepareToTerminateAtExit();
    // Another start of the program asked this one to come forward.
    void reopen();
    // Drops the shelf list by the tray icon, or at the pointer.
    void showShelfList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeShelfList();

    // Made first: loading the settings may spin an event loop (the keychain), which must not find a
    // half-made application.
    AppSettings& m_appSettings;
    AppShelfWindowLocator m_locator;
    TaskbarPolicyX11 m_taskbar;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<ShelfWindowGroup> m_group;
    std::unique_ptr<TrayIcon> m_trayIcon;
    ShelfView* m_shelfView = nullptr;
    std::unique_ptr<ShelfListPopup> m_popup;
    QPointer<SettingsView> m_settings;
    QPointer<QThread> m_fontLoader;
    bool m_restoreHasFiles = false;
    QAction* m_quit = nullptr;
    bool m_hasTray = false;
};
