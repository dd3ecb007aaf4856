/*
 * Runs a shelf's favourites one at a time and queues the rest. A request fixes its files and
 * output folder, then starts or joins the queue. Starting marks the run as current, takes over the
 * progress ring and hands the work to the tool starter; the run stays current until
 * finishFavoriteRun is called with its id. Success or cancellation moves on to the next waiting
 * run on a later turn, while failure empties the queue. Source files to be cleared are collected
 * across runs and leave the shelf once nothing runs or waits.
 */
#include "favorites/FavoriteRunner.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteToolRuns.h"
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/Scheduler.h"
#include "platform/UserPrompts.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"

namespace {

// One beep shared by all runners, empty until set. The function-local static is created at first
// use, so it does not depend on the order in which static objects are initialised.
std::function<void()>& failureBeep() {
    static std::function<void()> beep;
    return beep;
}

ShelfFavoriteDestination destinationFor(const QUrl& folder) {
    const QString path = folder.toLocalFile();
    return ShelfFavoriteDestination{path, Bookmark::create(path)};
}

} // namespace

FavoriteRunner::FavoriteRunner(ShelfManager& manager, const QUuid& shelfID, ShelfSelection& selection,
                               ShelfProgressState& progress, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_shelfID(shelfID)
    , m_selection(selection)
    , m_progress(progress)
    , m_toolStarter(&FavoriteToolRuns::start) {
}

void FavoriteRunner::setFailureBeep(std::function<void()> beep) {
    failureBeep() = std::move(beep);
}

void FavoriteRunner::setShowFavoriteQueuePopover(bool show) {
    m_showFavoriteQueuePopover = show;
    Q_EMIT showFavoriteQueuePopoverChanged();
}

FavoriteRunFeedback FavoriteRunner::feedback(const QUuid& favoriteID) const {
    return m_favoriteFeedback.value(favoriteID, FavoriteRunFeedback::idle);
}

void FavoriteRunner::setFavoriteProgressIsManagedByTool(bool managed) {
    m_favoriteProgressIsManagedByTool = managed;
}

std::optional<int> FavoriteRunner::runOrderPosition(const QUuid& favoriteID) const {
    const int inPlay = int(m_favoriteQueue.size()) + (m_runningFavoriteID ? 1 : 0);
    // A position tells something only when there is an order, so a lone run gets none.
    if (inPlay < 2)
        return std::nullopt;
    if (m_runningFavoriteID == favoriteID)
        return 1;
    // A favourite queued several times reports its earliest place. With one run in progress, index
    // 0 is position 2; with none, it is position 1.
    for (qsizetype i = 0; i < m_favoriteQueue.size(); ++i) {
        if (m_favoriteQueue[i].favorite.id == favoriteID)
            return int(i) + (m_runningFavoriteID ? 2 : 1);
    }
    return std::nullopt;
}

bool FavoriteRunner::shelfExists() const {
    return m_manager.shelf(m_shelfID).has_value();
}

QList<ShelfFile> FavoriteRunner::favoriteTargetFiles(const ShelfFavoriteAction& favorite) const {
    const std::optional<Shelf> shelf = m_manager.shelf(m_shelfID);
    if (!shelf)
        return {};
    if (favorite.scope == ShelfFavoriteScope::selectionOrAll) {
        // An empty selection means the whole shelf, so the result is empty only when the shelf is
        // gone or has no files.
        const QList<ShelfFile> selected = m_selection.selectedFiles(shelf->files);
        if (!selected.isEmpty())
            return selected;
    }
    return shelf->files;
}

std::optional<ShelfFavoriteAction>
FavoriteRunner::prepareFavoriteForRun(const ShelfFavoriteAction& favorite) const {
    if (!FavoriteNames::favoriteUsesOutputFolder(favorite))
        return favorite;
    if (favorite.destinationMode == ShelfFavoriteDestinationMode::savedFolder) {
        if (favorite.destination)
            return favorite;
        return std::nullopt;
    }
    const std::optional<QUrl> folder =
        chooseOutputFolder(FavoriteNames::outputFolderPanelMessage(favorite.tool));
    if (!folder)
        return std::nullopt;
    // The chosen folder goes into a copy that travels with the run. The pinned favourite keeps
    // asking each time, while the queued run does not ask again when its turn comes.
    ShelfFavoriteAction prepared = favorite;
    prepared.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
    prepared.destination = destinationFor(*folder);
    return prepared;
}

void FavoriteRunner::runOrQueueFavorite(const ShelfFavoriteAction& favorite) {
    // The files are taken now and stored in the run, so a later change of selection does not alter
    // what a waiting run works on.
    const QList<ShelfFile> files = favoriteTargetFiles(favorite);
    if (files.isEmpty())
        return;
    // The folder panel waits for its answer, and the window that owns this runner may close meanwhile.
    const QPointer<FavoriteRunner> alive(this);
    const std::optional<ShelfFavoriteAction> prepared = prepareFavoriteForRun(favorite);
    if (!alive || !prepared)
        return;
    // The run needs an id besides the favourite's, because one favourite can be queued more than
    // once. Whether something runs is tested after the panel has closed, as that may have changed
    // while it was open.
    const QueuedFavoriteRun run{QUuid::createUuid(), *prepared, files};
    if (m_runningFavoriteID)
        enqueueFavoriteRun(run);
    else
        runFavorite(run);
}

void FavoriteRunner::enqueueFavoriteRun(const QueuedFavoriteRun& run) {
    m_favoriteQueue.append(run);
    Q_EMIT stateChanged();
}

void FavoriteRunner::clearFavoriteQueue() {
    if (m_favoriteQueue.isEmpty())
        return;
    m_favoriteQueue.clear();
    Q_EMIT stateChanged();
}

void FavoriteRunner::runFavorite(const QueuedFavoriteRun& run) {
    // Must come first: finishFavoriteRun ignores any id but the current run's, so the
    // missing-preset failure below would otherwise be lost.
    beginFavoriteRun(run);
    // Checked at the start of the run and not only when requested, since the preset may be deleted
    // while the run waits.
    if (!FavoriteNames::favoritePresetExists(run.favorite)) {
        finishFavoriteRun(run.id, false, FavoriteNames::presetMissingMessage(run.favorite.tool));
        return;
    }
    if (m_toolStarter)
        m_toolStarter(*this, run);
    else
        finishFavoriteRun(run.id, std::nullopt);
}

void FavoriteRunner::beginFavoriteRun(const QueuedFavoriteRun& run) {
    m_runningFavoriteID = run.favorite.id;
    m_runningRunID = run.id;
    m_runningFavoriteLabel = FavoriteNames::favoriteRunTitle(run.favorite);
    Q_EMIT stateChanged();
    setFeedback(run.favorite.id, FavoriteRunFeedback::running);
    // Each run starts with the ring in the runner's hands; a tool that takes it over says so after
    // this point.
    m_favoriteProgressIsManagedByTool = false;
    const QUuid runID = run.id;
    m_progress.start(m_runningFavoriteLabel, [guard = QPointer<FavoriteRunner>(this), runID] {
        // The ring calls this and then resets the state; the run ends on a later turn.
        if (!guard)
            return;
        // The run id is captured so that a cancel arriving after this run has ended does not hit
        // the next one.
        Scheduler::shared().after(0, guard, [guard, runID] {
            if (guard)
                guard->cancelRunningFavorite(runID);
        });
    });
    if (m_progress.phase().isRunning())
        m_progress.setPhase(ShelfProgressState::Phase::running(std::nullopt));
}

void FavoriteRunner::cancelRunningFavorite(const QUuid& runID) {
    // When the tool manages the progress, this leaves the run alone, and it stays current until
    // finishFavoriteRun is called for it.
    if (m_runningRunID == runID && !m_favoriteProgressIsManagedByTool)
        finishFavoriteRun(runID, std::nullopt);
}

// Ends the current run: true is success, false is failure, and no value is a cancelled run, which
// shows no result but still lets the queue go on.
void FavoriteRunner::finishFavoriteRun(const QUuid& runID, std::optional<bool> success,
                                       const std::optional<QString>& message) {
    // Clearing the id below makes a second finish of the same run do nothing, as when a tool
    // reports after the run was cancelled.
    if (m_runningRunID != runID)
        return;
    const QUuid favoriteID = *m_runningFavoriteID;
    // Worked out before the flag is cleared below. A ring managed by the tool is not reset here,
    // nor is one already idle.
    const bool resetProgress = !m_favoriteProgressIsManagedByTool &&
                               m_progress.phase().kind() != ShelfProgressState::Phase::Case::idle;
    // The state is emptied before any signal, so listeners see a runner with nothing running.
    m_runningFavoriteID.reset();
    m_runningRunID.reset();
    m_runningFavoriteLabel.clear();
    m_favoriteProgressIsManagedByTool = false;
    Q_EMIT stateChanged();

    if (!success || *success) {
        if (resetProgress)
            m_progress.reset();
        if (success) {
            setFeedback(favoriteID, FavoriteRunFeedback::success);
            Scheduler::shared().after(successFeedbackMs, this, [this, favoriteID] {
                clearFeedbackIfStill(favoriteID, FavoriteRunFeedback::success);
            });
        } else {
            setFeedback(favoriteID, FavoriteRunFeedback::idle);
        }
        // The next run starts on a later turn, after the caller of this function has returned, so
        // runs that end at once do not nest inside one another.
        Scheduler::shared().after(0, this, [this] { continueFavoriteQueue(); });
        return;
    }

    // A failure stops everything that was planned: waiting runs are dropped, and files marked by
    // earlier successful runs stay on the shelf. No continuation is scheduled on this path.
    clearFavoriteQueue();
    if (!m_pendingFavoriteClearIDs.isEmpty()) {
        m_pendingFavoriteClearIDs.clear();
        Q_EMIT stateChanged();
    }
    m_progress.fail();
    setFeedback(favoriteID, FavoriteRunFeedback::failure);
    // The first failure creates the entry at zero and makes it 1. A count, unlike a flag, changes
    // at every failure, so repeated ones can be told apart.
    m_favoriteShakeCounts[favoriteID] += 1;
    Q_EMIT shakeCountChanged(favoriteID);
    Scheduler::shared().after(failureFeedbackMs, this, [this, favoriteID] {
        clearFeedbackIfStill(favoriteID, FavoriteRunFeedback::failure);
    });
    // A failure without a message stays silent. The text itself is not shown here;
    // scheduleFavoriteFailureAlert does that separately.
    if (message && !message->isEmpty() && failureBeep())
        failureBeep()();
}

void FavoriteRunner::continueFavoriteQueue() {
    if (!m_favoriteQueue.isEmpty())
        startNextQueuedFavorite();
    else
        flushPendingFavoriteClears();
}

void FavoriteRunner::startNextQueuedFavorite() {
    // Tested again because this runs on a later turn, when the user may already have started
    // another favourite. The queue then waits for that run, whose end calls for a continuation
    // again.
    if (m_runningFavoriteID || m_favoriteQueue.isEmpty() || !shelfExists())
        return;
    const QueuedFavoriteRun next = m_favoriteQueue.takeFirst();
    Q_EMIT stateChanged();
    runFavorite(next);
}

void FavoriteRunner::flushPendingFavoriteClears() {
    // Files are kept until the last waiting run is done, since several runs may name the same file
    // and an early removal would take it off the shelf under them.
    if (m_runningFavoriteID || !m_favoriteQueue.isEmpty() || m_pendingFavoriteClearIDs.isEmpty() ||
        !shelfExists())
        return;
    // The set is emptied before the signal, so listeners already see nothing pending, and the ids
    // live on in the local copy.
    const QSet<QUuid> ids = std::exchange(m_pendingFavoriteClearIDs, {});
    Q_EMIT stateChanged();
    removeFilesFromShelf(ids);
}

void FavoriteRunner::addPendingFavoriteClears(const QList<ShelfFile>& files) {
    // The ids form a set, so a file that two runs marked is held once.
    for (const ShelfFile& file : files)
        m_pendingFavoriteClearIDs.insert(file.id);
    Q_EMIT stateChanged();
}

void FavoriteRunner::removeFilesFromShelf(const QSet<QUuid>& ids) {
    std::optional<Shelf> shelf = m_manager.shelf(m_shelfID);
    if (!shelf)
        return;
    // An id whose file has already left the shelf matches nothing and does no harm.
    shelf->files.removeIf([&](const ShelfFile& file) { return ids.contains(file.id); });
    m_manager.updateShelf(*shelf);
    m_selection.forget(ids);
    m_manager.saveShelves();
}

void FavoriteRunner::setFeedback(const QUuid& favoriteID, FavoriteRunFeedback feedback) {
    m_favoriteFeedback.insert(favoriteID, feedback);
    Q_EMIT feedbackChanged(favoriteID);
}

void FavoriteRunner::clearFeedbackIfStill(const QUuid& favoriteID, FavoriteRunFeedback expected) {
    // If the favourite was started again before the delay ended, its feedback is now running, and
    // the old timer must not wipe that.
    if (feedback(favoriteID) == expected)
        setFeedback(favoriteID, FavoriteRunFeedback::idle);
}

std::optional<FavoriteResolvedFolder>
FavoriteRunner::resolveFavoriteOutputFolder(const ShelfFavoriteAction& favorite) const {
    // A run that passed through prepareFavoriteForRun with a folder takes this branch. The panel
    // further down serves a favourite that still has no saved-folder mode.
    if (favorite.destinationMode == ShelfFavoriteDestinationMode::savedFolder) {
        if (!favorite.destination)
            return std::nullopt;
        // Access needs no starting on this system, so there is none to stop either.
        return FavoriteResolvedFolder{favorite.destination->resolvedURL(), false};
    }
    const std::optional<QUrl> folder =
        chooseOutputFolder(FavoriteNames::outputFolderPanelMessage(favorite.tool));
    if (!folder)
        return std::nullopt;
    return FavoriteResolvedFolder{*folder, false};
}

void FavoriteRunner::scheduleFavoriteFailureAlert(const QString& title, const QString& message) {
    // The warning opens after the caller has returned, so a tool can schedule it and still finish
    // its run without waiting for the user.
    Scheduler::shared().after(0, this,
                              [title, message] { UserPrompts::shared().showWarning(title, message); });
}

std::optional<QUrl> FavoriteRunner::chooseOutputFolder(const QString& message) {
    const std::optional<QString> path =
        UserPrompts::shared().askFolder(UserPrompts::FolderPanel{message, QStringLiteral("Choose Folder")});
    // An empty path counts as a cancel, because it would give an empty URL and no folder to write
    // to.
    if (!path || path->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

void FavoriteRunner::setFavoriteSavedFolder(ShelfFavoriteAction& favorite, const QUrl& folder) {
    // The mode and the folder are set together: savedFolder without a destination makes a
    // folder-writing favourite not ready to run.
    favorite.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
    favorite.destination = destinationFor(folder);
}
