#pragma once

#include "app_ui/UpdateWindow.h"
#include "platform/Updater.h"

#include <QObject>
#include <QPointer>

class AppDelegate;

// The updater together with its user driver: it checks the feed the delegate chooses, reports every
// result to the delegate, and shows a found update in its own window. One per process, made by the
// delegate.
class UpdaterController final : public QObject {
    Q_OBJECT
public:
    UpdaterController(const AppInfo& info, AppDelegate* delegate);
    ~UpdaterController() override;

    Updater* updater() const { return m_updater; }
    // The update window on screen, or null.
    UpdateWindow* updateWindow() const { return m_window; }

private:
    void showUpdate(const AppcastItem& item);

    QPointer<AppDelegate> m_delegate;
    Updater* m_updater;
    QString m_currentVersion;
    QPointer<UpdateWindow> m_window;
};
