/*
 * Passes the updater's results to the delegate and owns the one update window. A found update goes
 * to the delegate twice, as found and as about to be shown, before the window appears; the other
 * two results end at the delegate.
 */
#include "app_ui/UpdaterController.h"

#include "app_ui/AppDelegate.h"
#include "app_ui/UpdateWindow.h"

UpdaterController::UpdaterController(const AppInfo& info, AppDelegate* delegate)
    : QObject(delegate)
    , m_delegate(delegate)
    , m_updater(new Updater(info, this))
    , m_currentVersion(info.shortVersion().isEmpty() ? info.version() : info.shortVersion()) {
    m_updater->setFeedAddressProvider(
        [this]() -> std::optional<QString> { return m_delegate ? m_delegate->feedAddress() : std::nullopt; });
    connect(m_updater, &Updater::updateFound, this, [this](const AppcastItem& item, bool userInitiated) {
        if (!m_delegate)
            return;
        m_delegate->updateFound(item);
        // This driver always shows a found update in its own window.
        m_delegate->updateWindowWillShow(true, item, userInitiated);
        showUpdate(item);
    });
    connect(m_updater, &Updater::noUpdateFound, this, [this](bool) {
        if (m_delegate)
            m_delegate->noUpdateFound();
    });
    connect(m_updater, &Updater::updateAborted, this, [this](const QString& message, bool) {
        if (m_delegate)
            m_delegate->updateAborted(message);
    });
}

UpdaterController::~UpdaterController() {
    // The window has no parent to delete it; if the user closed it already, the QPointer is null
    // and this does nothing.
    delete m_window;
}

void UpdaterController::showUpdate(const AppcastItem& item) {
    // A second find replaces the window still open, so two never stand side by side.
    delete m_window;
    m_window = new UpdateWindow(item, m_currentVersion);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
}
