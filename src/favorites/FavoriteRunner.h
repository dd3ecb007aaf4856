#pragma once

#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class ShelfManager;
class ShelfProgressState;
class ShelfSelection;

enum class FavoriteRunFeedback { idle, running, success, failure };

// One tap's run, waiting or running: its own copy of the favourite (with the folder chosen at the tap)
// and the shelf files it acts on, fixed at the tap.
struct QueuedFavoriteRun final {
    QUuid id;
    ShelfFavoriteAction favorite;
    QList<ShelfFile> files;
};

// The output folder of one run.
struct FavoriteResolvedFolder final {
    QUrl url;
    bool didStartAccess = false;
};

// Runs the favourites of one shelf window one at a time: fixes each tap's files and folder, queues taps
// behind the running one, keeps each button's feedback and hands every started run to its tool. Lives
// as long as its window; nothing here is stored. Main thread only.
//
// Every run is told apart by its own id, so the end of a run that is no longer the running one (a
// flatten job that goes on after its favourite was cancelled) changes neither the buttons nor the queue.
class FavoriteRunner final : public QObject {
    Q_OBJECT
public:
    // Starts the tool of `run` with its found preset; the tool ends the run through finishFavoriteRun
    // with the run's id. The runner starts the program's tool runs unless a test installs another.
    using ToolStarter = std::function<void(FavoriteRunner& runner, const QueuedFavoriteRun& run)>;

    static constexpr int successFeedbackMs = 900;
    static constexpr int failureFeedbackMs = 1100;

    FavoriteRunner(ShelfManager& manager, const QUuid& shelfID, ShelfSelection& selection,
                   ShelfProgressState& progress, QObject* parent = nullptr);

    // The system beep of a failure with a message; the GUI installs it. Without one nothing sounds.
    static void setFailureBeep(std::function<void()> beep);

    void setToolStarter(ToolStarter starter) { m_toolStarter = std::move(starter); }

    ShelfManager& manager() const { return m_manager; }
    QUuid shelfID() const { return m_shelfID; }
    ShelfSelection& selection() const { return m_selection; }
    ShelfProgressState& progress() const { return m_progress; }

    std::optional<QUuid> runningFavoriteID() const { return m_runningFavoriteID; }
    QString runningFavoriteLabel() const { return m_runningFavoriteLabel; }
    const QList<QueuedFavoriteRun>& favoriteQueue() const { return m_favoriteQueue; }
    bool showFavoriteQueuePopover() const { return m_showFavoriteQueuePopover; }
    void setShowFavoriteQueuePopover(bool show);
    const QSet<QUuid>& pendingFavoriteClearIDs() const { return m_pendingFavoriteClearIDs; }
    FavoriteRunFeedback feedback(const QUuid& favoriteID) const;
    int shakeCount(const QUuid& favoriteID) const { return m_favoriteShakeCounts.value(favoriteID, 0); }
    bool favoriteProgressIsManagedByTool() const { return m_favoriteProgressIsManagedByTool; }
    void setFavoriteProgressIsManagedByTool(bool managed);
    // The id of the run that is active, if any.
    std::optional<QUuid> runningRunID() const { return m_runningRunID; }
    // The badge number of a favourite while two or more runs are in play: 1 for the running one, then
    // the queue order of its earliest waiting run.
    std::optional<int> runOrderPosition(const QUuid& favoriteID) const;

    // A button's tap.
    void runOrQueueFavorite(const ShelfFavoriteAction& favorite);
    QList<ShelfFile> favoriteTargetFiles(const ShelfFavoriteAction& favorite) const;
    // No value: the tap ends without a run.
    std::optional<ShelfFavoriteAction> prepareFavoriteForRun(const ShelfFavoriteAction& favorite) const;
    // Ends the run `runID`: no `success` means cancelled. Ignored unless `runID` is the running run.
    void finishFavoriteRun(const QUuid& runID, std::optional<bool> success,
                           const std::optional<QString>& message = std::nullopt);
    void clearFavoriteQueue();
    void addPendingFavoriteClears(const QList<ShelfFile>& files);
    // The run's folder, asking with a panel when the favourite has none saved.
    std::optional<FavoriteResolvedFolder>
    resolveFavoriteOutputFolder(const ShelfFavoriteAction& favorite) const;
    // The failure alert, shown on the next turn of the event loop after the button and the beep.
    void scheduleFavoriteFailureAlert(const QString& title, const QString& message);
    // Removes `ids` from the shelf and the selection, then saves the shelves.
    void removeFilesFromShelf(const QSet<QUuid>& ids);
    bool shelfExists() const;

    static std::optional<QUrl> chooseOutputFolder(const QString& message);
    // Saves `folder` as the favourite's output folder (the caller stores the favourite).
    static void setFavoriteSavedFolder(ShelfFavoriteAction& favorite, const QUrl& folder);

Q_SIGNALS:
    // Any of the running favourite, its label, the queue or the pending clears changed.
    void stateChanged();
    void feedbackChanged(const QUuid& favoriteID);
    // The favourite's shake count grew: its button shakes.
    void shakeCountChanged(const QUuid& favoriteID);
    void showFavoriteQueuePopoverChanged();

private:
    void runFavorite(const QueuedFavoriteRun& run);
    void beginFavoriteRun(const QueuedFavoriteRun& run);
    void enqueueFavoriteRun(const QueuedFavoriteRun& run);
    void startNextQueuedFavorite();
    void continueFavoriteQueue();
    void flushPendingFavoriteClears();
    void cancelRunningFavorite(const QUuid& runID);
    void setFeedback(const QUuid& favoriteID, FavoriteRunFeedback feedback);
    void clearFeedbackIfStill(const QUuid& favoriteID, FavoriteRunFeedback expected);

    ShelfManager& m_manager;
    QUuid m_shelfID;
    ShelfSelection& m_selection;
    ShelfProgressState& m_progress;
    ToolStarter m_toolStarter;

    std::optional<QUuid> m_runningFavoriteID;
    std::optional<QUuid> m_runningRunID;
    QString m_runningFavoriteLabel;
    QList<QueuedFavoriteRun> m_favoriteQueue;
    bool m_showFavoriteQueuePopover = false;
    QSet<QUuid> m_pendingFavoriteClearIDs;
    QHash<QUuid, FavoriteRunFeedback> m_favoriteFeedback;
    QHash<QUuid, int> m_favoriteShakeCounts;
    bool m_favoriteProgressIsManagedByTool = false;
};
