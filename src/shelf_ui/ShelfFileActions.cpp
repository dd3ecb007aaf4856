/*
 * Carries out what a user does with files on one shelf: remove, trash, open, copy or send
 * elsewhere. Changes go through the shared ShelfManager, which may be absent, and the window's
 * selection is then brought into line so that it does not name files that have left. Trashing runs
 * on a worker and reports back to the application's thread. Actions on a single file first resolve
 * its URL, so that a moved file is still found.
 */
#include "shelf_ui/ShelfFileActions.h"

#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/InTurn.h"
#include "platform/UserPrompts.h"
#include "platform_ui/Workspace.h"
#include "shelf/ShelfSelection.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

ShelfFileActions::ShelfFileActions(const QUuid& shelfID, ShelfSelection* selection, QObject* parent)
    : QObject(parent)
    , m_shelfID(shelfID)
    , m_selection(selection) {
}

// False when there is no manager or nothing to remove, so callers need not test for either.
bool ShelfFileActions::dropFromShelf(const QSet<QUuid>& ids) {
    ShelfManager* manager = ShelfManager::shared();
    if (!manager || ids.isEmpty())
        return false;
    return manager->removeFiles(m_shelfID, ids);
}

// The selection is set only when it really shrinks; otherwise it is left untouched.
void ShelfFileActions::subtractFromSelection(const QSet<QUuid>& ids) {
    QSet<QUuid> selected = m_selection->selectedIDs();
    if (selected.intersects(ids))
        m_selection->setSelectedIDs(selected.subtract(ids));
}

void ShelfFileActions::save() {
    if (ShelfManager* manager = ShelfManager::shared())
        manager->saveShelves();
}

// --- Removal ---

void ShelfFileActions::removeOneFile(const ShelfFile& file) {
    // The shelf's own copy of the file is deleted only here and in removeSelectedFromShelf. The
    // removals that take just IDs leave it on disk.
    if (ShelfManager* manager = ShelfManager::shared())
        manager->deleteOwnedFileCopy(file);
    removeFilesFromShelfByIDs({file.id});
    save();
}

// Does not save; removeOneFile does so after calling it.
void ShelfFileActions::removeFilesFromShelfByIDs(const QSet<QUuid>& ids) {
    dropFromShelf(ids);
    m_selection->forget(ids);
}

void ShelfFileActions::removeSelectedFromShelf(const QList<ShelfFile>& selected) {
    if (ShelfManager* manager = ShelfManager::shared()) {
        for (const ShelfFile& file : selected)
            manager->deleteOwnedFileCopy(file);
    }
    // The copies deleted come from `selected`, but the entries removed come from the selection
    // itself, so the caller must pass exactly the files now selected. The selection is cleared
    // last because its IDs are needed here.
    dropFromShelf(m_selection->selectedIDs());
    m_selection->setSelectedIDs({});
}

void ShelfFileActions::removeFilesByIDs(const QSet<QUuid>& ids) {
    dropFromShelf(ids);
    subtractFromSelection(ids);
    save();
}

void ShelfFileActions::removeFilesByIDsIfAny(const QSet<QUuid>& ids) {
    if (!ids.isEmpty())
        removeFilesByIDs(ids);
}

// --- Trash ---

void ShelfFileActions::moveFilesToTrash(const QList<ShelfFile>& files) {
    // Finding the files (a moved one is looked for in its folder) and trashing them (a copy, across file
    // systems) wait for the disk; the shelf learns the outcome after.
    runInTurn([self = QPointer<ShelfFileActions>(this), shelfID = m_shelfID, files] {
        Bookmark::Resolver resolver;
        QSet<QUuid> trashed;
        QStringList failures;
        for (const ShelfFile& file : files) {
            const QUrl url = file.resolvedURL(resolver);
            // Only files that really reached the trash leave the shelf. The others stay and are
            // listed by the name the shelf stored.
            if (url.isLocalFile() && QFile::moveToTrash(url.toLocalFile()))
                trashed.insert(file.id);
            else
                failures << file.url.fileName();
        }
        // Null once the application object is gone; there is then no event loop to deliver the
        // result to.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, shelfID, trashed, failures] {
                // This object may have been destroyed while the disk was busy. The pointer is
                // therefore tested on the thread that runs the result, and the shelf ID was
                // captured separately so that the trashed files can still be taken off without it.
                if (self) {
                    self->dropFromShelf(trashed);
                    self->m_selection->forget(trashed);
                } else if (ShelfManager* manager = ShelfManager::shared()) {
                    if (std::optional<Shelf> shelf = manager->shelf(shelfID)) {
                        // The shelf is a copy, so the change counts only once it is handed back,
                        // which is done only if a file was removed.
                        if (shelf->files.removeIf(
                                [&](const ShelfFile& f) { return trashed.contains(f.id); }) > 0)
                            manager->updateShelf(*shelf);
                    }
                }
                save();
                if (!failures.isEmpty())
                    UserPrompts::shared().showWarning(trashFailureTitle(), failures.join(QLatin1Char('\n')));
            },
            Qt::QueuedConnection);
    });
}

// --- One file ---

void ShelfFileActions::openFile(const ShelfFile& file) {
    Workspace::openURL(file.resolvedURL());
}

QList<DesktopEntries::Application> ShelfFileActions::openWithApps(const ShelfFile& file, int limit) {
    // A limit above the number of applications gives them all, and so does a negative one.
    return DesktopEntries::applicationsForFile(file.resolvedURL()).mid(0, limit);
}

void ShelfFileActions::openWithApp(const ShelfFile& file, const DesktopEntries::Application& app) {
    Workspace::openURLWithApplication(file.resolvedURL(), app);
}

void ShelfFileActions::revealInFinder(const ShelfFile& file) {
    Workspace::activateFileViewerSelecting(file.resolvedURL());
}

void ShelfFileActions::copyFileToPasteboard(const ShelfFile& file) {
    Workspace::copyFilesToClipboard({file.resolvedURL()});
}

void ShelfFileActions::copyPathToPasteboard(const ShelfFile& file) {
    const QUrl url = file.resolvedURL();
    // toLocalFile() is empty for a URL that is not a local file, so its path part is copied
    // instead.
    Workspace::copyTextToClipboard(url.isLocalFile() ? url.toLocalFile() : url.path());
}

// --- Send to Shelf ---

QList<Shelf> ShelfFileActions::sendToShelfTargets() const {
    QList<Shelf> targets;
    if (const ShelfManager* manager = ShelfManager::shared()) {
        for (const Shelf& shelf : manager->shelves()) {
            if (isOtherShelf(shelf))
                targets.append(shelf);
        }
    }
    return targets;
}

void ShelfFileActions::sendFilesToShelf(bool multi, const QList<ShelfFile>& selected, const ShelfFile& file,
                                        const QUuid& target) {
    // With `multi` the whole selection moves and `file` is ignored; otherwise just `file` does.
    const QList<ShelfFile> files = multi ? selected : QList<ShelfFile>{file};
    if (ShelfManager* manager = ShelfManager::shared())
        manager->moveFiles(files, m_shelfID, target);
    // The moved files were the selection, and they now belong to the other shelf.
    if (multi)
        m_selection->setSelectedIDs({});
}
