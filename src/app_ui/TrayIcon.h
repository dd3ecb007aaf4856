#pragma once

#include "platform/EventBus.h"
#include "platform/Scheduler.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <optional>

class QSystemTrayIcon;
class QWidget;
class ShelfManager;
class ShelfWindowGroup;

// The tray icon (known on macOS as the menu-bar status label) and the one place that opens shelf windows for
// code that is not a view: it restores the shelves that were open, and answers the requests to show all
// shelves, open one shelf and create one. The icon is the tray symbol with the Input Monitoring warning mark
// and the file-count badge painted in. Main thread only.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    static constexpr int restoreAgainDelayMs = 800;
    // The restore and "Show all" open at most this many windows on one turn of the event loop, so that a
    // quit, the tray and the windows already open are answered while many shelves come back. The shelves
    // most people keep come back on one turn and are drawn together, each once.
    static constexpr int restoreWindowsPerStep = 12;
    // A request for a new shelf no more than this long after the last accepted one is dropped.
    static constexpr qint64 newShelfIntervalMs = 400;

    TrayIcon(ShelfManager& manager, ShelfWindowGroup& group, QObject* parent = nullptr);
    ~TrayIcon() override;

    // The tray item; it is shown only where the desktop has a tray.
    QSystemTrayIcon* systemTrayIcon() const { return m_tray; }
    // Shows the tray item when there is a tray, and runs the first-appearance restore once the tray shows
    // the icon (found by `restoreIfShown`, or at the icon's first drawing, at most half a second later),
    // or on the next turn where the desktop draws the icon itself or has no tray. False when the desktop
    // has no tray.
    bool show();

    qint64 totalFiles() const { return m_totalFiles; }
    void setTotalFiles(qint64 totalFiles);
    // The icon as it is painted now.
    QIcon icon() const { return m_icon; }
    // One size of the icon: the tray symbol, the warning mark at its top right while `warning`, and a
    // badge with `totalFiles` in full at its bottom right when it is at least 1.
    static QImage render(qint64 totalFiles, bool warning, int size, qreal devicePixelRatio = 1);
    // Where `render` puts the symbol and the badge (empty without files) in an icon of `size`, and the
    // badge's font size in pixels.
    struct Layout {
        QRectF symbol;
        QRectF badge;
        int fontPixels = 0;
    };
    static Layout layout(qint64 totalFiles, int size);

    void scheduleRestore();
    // Runs the first-appearance restore now if the tray already shows the icon, which it usually does
    // before the toolkit has handled the tray's messages and drawn it. Asks the display (a round trip).
    void restoreIfShown();
    // Opens the first windows at once and the rest on the following turns; a later run adds only what
    // neither has a window nor is waiting. Ends when the program quits.
    void restoreAllShelves();
    // Shows every shelf's window, the first at once and the rest on the following turns, in the order
    // of the list; asked again meanwhile, it adds only the shelves not waiting yet.
    void showAllShelves();
    void openShelfWindow(const QUuid& shelfID);
    void handleOpenShelfNotification(const Notification& notification);
    void createNewShelf();
    bool shouldRestoreShelf(const QUuid& shelfID) const;
    QWidget* findShelfWindow(const QUuid& shelfID) const;

Q_SIGNALS:
    void iconChanged();

private:
    static constexpr int iconWaitLimitMs = 500;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void repaint();
    void restoreStep();
    void showAllStep();
    void stopRestoring();

    ShelfManager& m_manager;
    ShelfWindowGroup& m_group;
    QSystemTrayIcon* m_tray;
    QIcon m_icon;
    qint64 m_totalFiles = 0;
    bool m_paintedWarning = false;
    QPointer<QWidget> m_iconWindow;
    bool m_didScheduleRestore = false;
    QList<QUuid> m_restoreQueue;
    QSet<QUuid> m_restoreQueued;
    Scheduler::CallId m_restoreStepCall = 0;
    QList<QUuid> m_showAllQueue;
    QSet<QUuid> m_showAllQueued;
    Scheduler::CallId m_showAllStepCall = 0;
    bool m_quitting = false;
    std::optional<qint64> m_lastAddShelfMs;
};
