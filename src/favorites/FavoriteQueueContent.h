#pragma once

#include "favorites/FavoriteRunner.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the ring's queue menu and popover show of a window's favourite runs, as plain values, and what
// their buttons do. The views only lay these out. Main thread only.
class FavoriteQueueContent final {
public:
    FavoriteQueueContent() = delete;

    // At most this many waiting runs are named in the menu.
    static constexpr int menuListedRuns = 5;

    static inline const QString popoverTitle = QStringLiteral("Favorite Queue");
    static inline const QString cancelCurrentText = QStringLiteral("Cancel Current");
    static inline const QString clearWaitingText = QStringLiteral("Clear Waiting");
    static inline const QString clearQueueText = QStringLiteral("Clear Queue");
    static inline const QString runningNowText = QStringLiteral("Running Now");
    static inline const QString noMoreQueuedText = QStringLiteral("No more favorites are queued.");
    static inline const QString noneQueuedText = QStringLiteral("No favorites are queued.");

    struct MenuItem {
        enum class Kind { text, separator, clearQueue };
        Kind kind = Kind::text;
        QString text;
        bool operator==(const MenuItem&) const = default;
    };
    // The ring's context menu: "Running: …", the first waiting runs, how many more wait, then
    // "Clear Queue". Empty when nothing runs or waits.
    static QList<MenuItem> favoriteQueueStrip(const QString& runningFavoriteLabel,
                                              const QList<QueuedFavoriteRun>& favoriteQueue);
    // A waiting run by the title its own copy of the favourite had when it was queued.
    static QString queuedFavoriteRowLabel(const QueuedFavoriteRun& run);

    struct PopoverRow {
        int position = 0;
        // The run's position as its badge shows it.
        QString badge;
        QString title;
        bool operator==(const PopoverRow&) const = default;
    };
    struct Popover {
        bool showsCancelCurrent = false;
        bool showsClearWaiting = false;
        // The running row, badge 1; none while nothing runs.
        std::optional<QString> runningLabel;
        // Every waiting run in queue order.
        QList<PopoverRow> waiting;
        // The line shown instead of waiting rows; empty while runs wait.
        QString emptyText;
    };
    static Popover favoriteQueuePopover(const std::optional<QUuid>& runningFavoriteID,
                                        const QString& runningFavoriteLabel,
                                        const QList<QueuedFavoriteRun>& favoriteQueue);
    static Popover favoriteQueuePopover(const FavoriteRunner& runner);

    // Whether the ring shows the favourites' queue instead of the customizer or a cancel.
    static bool hasFavoriteActivity(const FavoriteRunner& runner);
    // "Cancel Current": the running job's cancel handler, then the ring back to idle at once. Nothing
    // when no favourite runs.
    static void cancelCurrentFavoriteRun(FavoriteRunner& runner);
};
