/*
 * Turns paths handed in from outside into file URLs, picks one shelf for the whole batch and adds
 * them in a single call. The signal to come forward goes out before the shelf is chosen, so it is
 * sent even when no shelf can be found and the result is 0.
 */
#include "inbound/SendToShelfService.h"

#include "inbound/ShelfIntake.h"
#include "model/ShelfManager.h"
#include "settings/AppSettings.h"

#include <optional>

namespace {
const QString kInboxName = QStringLiteral("Inbox");
const QString kInboxIcon = QStringLiteral("tray.fill");

// The shelf that receives the files, made when needed; none without a live shelf manager.
std::optional<QUuid> targetShelf() {
    ShelfManager* manager = ShelfManager::shared();
    // Without a manager the list is empty, so no lookup below matches and the function reaches the
    // return without a value.
    const QList<Shelf> shelves = manager ? manager->shelves() : QList<Shelf>();
    if (const auto chosen = AppSettings::shared().defaultShelfID();
        chosen && ShelfIntake::hasShelf(shelves, *chosen))
        return chosen;
    if (shelves.size() == 1)
        return shelves.first().id;
    if (shelves.size() >= 2) {
        // With shelves "Work" and "Home" nothing matches, and a new "Inbox" is appended below,
        // just as when there are no shelves.
        if (const auto inbox = ShelfIntake::firstShelfNamed(shelves, kInboxName))
            return inbox;
    }
    if (!manager)
        return std::nullopt;
    return ShelfIntake::appendNewShelf(*manager, kInboxName, kInboxIcon);
}
} // namespace

SendToShelfService::SendToShelfService(QObject* parent)
    : QObject(parent) {
}

int SendToShelfService::sendToShelf(const QStringList& paths) {
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths) {
        if (!path.isEmpty())
            urls.append(QUrl::fromLocalFile(path));
    }
    if (urls.isEmpty())
        return 0;
    Q_EMIT activationRequested();
    const auto target = targetShelf();
    return target ? int(addFilesAndOpenShelf(urls, *target)) : 0;
}

qsizetype SendToShelfService::addFilesAndOpenShelf(const QList<QUrl>& urls, const QUuid& shelfID) {
    qsizetype added = 0;
    if (ShelfManager* manager = ShelfManager::shared())
        added = manager->addFiles(urls, shelfID);
    ShelfIntake::postOpenSpecificShelf(shelfID);
    return added;
}
