/*
 * Builds the texts and rows of the queue menu and popover from the runner's state. Both take the
 * running label and the waiting runs and return plain values, so they can be built without a
 * runner. A small shortcut reads these from a runner, and the cancel action goes through that
 * runner's progress state.
 */
#include "favorites/FavoriteQueueContent.h"

#include "favorites/FavoriteNames.h"
#include "shelf/ShelfProgressState.h"

#include <algorithm>

QString FavoriteQueueContent::queuedFavoriteRowLabel(const QueuedFavoriteRun& run) {
    return QStringLiteral("Queued: ") + FavoriteNames::favoriteRunTitle(run.favorite);
}

QList<FavoriteQueueContent::MenuItem>
FavoriteQueueContent::favoriteQueueStrip(const QString& runningFavoriteLabel,
                                         const QList<QueuedFavoriteRun>& favoriteQueue) {
    QList<MenuItem> items;
    if (!runningFavoriteLabel.isEmpty())
        items.append({MenuItem::Kind::text, QStringLiteral("Running: ") + runningFavoriteLabel});
    // With nothing waiting there is nothing to clear, so the separator and the clear item are left
    // out too.
    if (favoriteQueue.isEmpty())
        return items;
    const qsizetype listed = std::min<qsizetype>(favoriteQueue.size(), menuListedRuns);
    for (qsizetype i = 0; i < listed; ++i)
        items.append({MenuItem::Kind::text, queuedFavoriteRowLabel(favoriteQueue[i])});
    // With 7 waiting runs the menu names 5 and adds "2 more queued"; with exactly 5 this line is
    // absent.
    if (favoriteQueue.size() > menuListedRuns)
        items.append({MenuItem::Kind::text, QString::number(favoriteQueue.size() - menuListedRuns) +
                                                QStringLiteral(" more queued")});
    items.append({MenuItem::Kind::separator, QString()});
    items.append({MenuItem::Kind::clearQueue, clearQueueText});
    return items;
}

FavoriteQueueContent::Popover
FavoriteQueueContent::favoriteQueuePopover(const std::optional<QUuid>& runningFavoriteID,
                                           const QString& runningFavoriteLabel,
                                           const QList<QueuedFavoriteRun>& favoriteQueue) {
    Popover popover;
    popover.showsCancelCurrent = runningFavoriteID.has_value();
    popover.showsClearWaiting = !favoriteQueue.isEmpty();
    if (!runningFavoriteLabel.isEmpty())
        popover.runningLabel = runningFavoriteLabel;
    // The running favourite holds position 1, so waiting runs start at 2, or at 1 when nothing
    // runs. FavoriteRunner::runOrderPosition counts the same way, and the two must stay in step.
    // With one running and nine waiting, the last row is position 10 and shows "9+".
    const int first = runningFavoriteID ? 2 : 1;
    for (qsizetype i = 0; i < favoriteQueue.size(); ++i) {
        const int position = first + int(i);
        popover.waiting.append({position, FavoriteNames::positionBadgeText(position),
                                FavoriteNames::favoriteRunTitle(favoriteQueue[i].favorite)});
    }
    // The wording depends on whether something runs: "no more" makes sense only below a running
    // row.
    if (favoriteQueue.isEmpty())
        popover.emptyText = runningFavoriteLabel.isEmpty() ? noneQueuedText : noMoreQueuedText;
    return popover;
}

FavoriteQueueContent::Popover FavoriteQueueContent::favoriteQueuePopover(const FavoriteRunner& runner) {
    return favoriteQueuePopover(runner.runningFavoriteID(), runner.runningFavoriteLabel(),
                                runner.favoriteQueue());
}

bool FavoriteQueueContent::hasFavoriteActivity(const FavoriteRunner& runner) {
    return runner.runningFavoriteID().has_value() || !runner.favoriteQueue().isEmpty();
}

void FavoriteQueueContent::cancelCurrentFavoriteRun(FavoriteRunner& runner) {
    // The progress state is handed to the runner from outside, so without this test a cancel could
    // reach work that is not a favourite's.
    if (runner.runningFavoriteID())
        runner.progress().cancel();
}
