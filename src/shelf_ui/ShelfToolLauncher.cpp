/*
 * Opens the zip, rename, flatten and convert windows for files of one shelf and applies their
 * results to it. Each completion callback holds a copy of the launcher, so a result can still be
 * applied when the launcher that opened the window is gone. Zip, flatten and convert also keep the
 * ids they handed over, and of the shelf's files only those may leave it. Removals end in
 * removeFromShelf(), which keeps the shelf, the selection and the saved state in step. The shelf
 * is looked up by id whenever it is needed, since it may have changed while a window was open.
 */
#include "shelf_ui/ShelfToolLauncher.h"

#include "model/Shelf.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/UserPrompts.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"
#include "tools/archive/ArchiveExport.h"
#include "tools/convert/ConvertedShelf.h"
#include "tools/rename/RenameOnDisk.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"
#include "tools_ui/rename/BatchRenameWindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kRenameFailureTitle = QStringLiteral("Some files could not be renamed");

void installRenameFailureAlert() {
    // A handler that is already set is kept, so making many launchers installs this one once and
    // does not replace another.
    if (RenameOnDisk::presentRenameFailureAlert())
        return;
    RenameOnDisk::setPresentRenameFailureAlert([](const QStringList& lines) {
        UserPrompts::shared().showWarning(kRenameFailureTitle, lines.join(QLatin1Char('\n')));
    });
}

void postOpenSpecificShelf(const QUuid& id) {
    EventBus::shared().post(AppNotifications::openSpecificShelf,
                            {{QStringLiteral("id"), QVariant::fromValue(id)}});
}
} // namespace

QWidget* ShelfToolLauncher::convertPanel() {
    return ConversionOptionsWindowController::shared().panel();
}

// `progressState` is a function so that the state is asked for when a window opens, not when the
// launcher is made. It may be empty; the windows then get a null state.
ShelfToolLauncher::ShelfToolLauncher(const QUuid& shelfID, ShelfSelection* selection,
                                     std::function<ShelfProgressState*()> progressState)
    : m_shelfID(shelfID)
    , m_selection(selection)
    , m_progressState(std::move(progressState)) {
    installRenameFailureAlert();
}

QString ShelfToolLauncher::shelfName() const {
    const ShelfManager* manager = ShelfManager::shared();
    const std::optional<Shelf> shelf = manager ? manager->shelf(m_shelfID) : std::nullopt;
    return shelf ? shelf->name : QString();
}

QSet<QUuid> ShelfToolLauncher::idsOf(const QList<ShelfFile>& files) {
    QSet<QUuid> ids;
    for (const ShelfFile& file : files)
        ids.insert(file.id);
    return ids;
}

// The converter reports its sources as URLs, not ids, so they are matched by path against where
// the shelf's files are now. The search starts from the files still on the shelf, so one that was
// taken off meanwhile is left out.
void ShelfToolLauncher::removeHandedWithOutput(const QSet<QUuid>& handed,
                                               const QList<QUrl>& convertedSources) const {
    ShelfManager* manager = ShelfManager::shared();
    const std::optional<Shelf> shelf = manager ? manager->shelf(m_shelfID) : std::nullopt;
    if (!shelf)
        return;
    QList<ShelfFile> files;
    for (const ShelfFile& file : shelf->files) {
        if (handed.contains(file.id))
            files.append(file);
    }
    if (files.isEmpty())
        return;
    // Where the files are now is looked for off the main thread: thousands of them may have moved.
    ShelfFile::resolveURLsInBackground(
        files, manager, [launcher = *this, files, convertedSources](const QList<QUrl>& urls) {
            QStringList paths;
            // A URL that is not local becomes an empty path and is not skipped, because paths,
            // answers and files are matched by index. If the second of three files is not local,
            // the third must still be at index 2.
            for (const QUrl& url : urls)
                paths.append(url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString());
            const QList<bool> gave = ConvertedShelf::itemsWithOutput(paths, convertedSources);
            QSet<QUuid> leaving;
            for (qsizetype i = 0; i < files.size(); ++i)
                if (gave.at(i))
                    leaving.insert(files.at(i).id);
            // The shelf may have changed while the URLs were being resolved; removeFromShelf()
            // reads it anew, so the older list of files is never written back.
            launcher.removeFromShelf(leaving);
        });
}

// Does nothing for an empty set, so callers may pass on whatever is left after their own
// filtering.
void ShelfToolLauncher::removeFromShelf(const QSet<QUuid>& ids) const {
    ShelfManager* manager = ShelfManager::shared();
    if (!manager || ids.isEmpty())
        return;
    // This is a copy of the shelf: the removal takes effect only through updateShelf(), which is
    // left out when none of the ids was on it.
    if (std::optional<Shelf> shelf = manager->shelf(m_shelfID)) {
        if (shelf->files.removeIf([&](const ShelfFile& f) { return ids.contains(f.id); }) > 0)
            manager->updateShelf(*shelf);
    }
    // The selection must not keep ids of files that have left. With a and b selected and b and c
    // leaving, a stays selected; when nothing selected leaves, the selection is not set again.
    if (m_selection) {
        QSet<QUuid> selected = m_selection->selectedIDs();
        if (selected.intersects(ids))
            m_selection->setSelectedIDs(selected.subtract(ids));
    }
    manager->saveShelves();
}

// --- Archive ---

void ShelfToolLauncher::zip(const QList<ShelfFile>& files, const QString& named) {
    if (files.isEmpty())
        return;
    // The ids are noted now, because the window reports back later, when the shelf may hold other
    // files.
    ZipOptionsWindowController::shared().show(
        files, named, m_progressState ? m_progressState() : nullptr, std::nullopt,
        [launcher = *this, handed = idsOf(files)](const QList<QUuid>& archived) {
            launcher.archiveCompleted(handed, archived);
        });
}

void ShelfToolLauncher::zipOneFile(const ShelfFile& file) {
    // A single file lends the archive its own name; the other two ways name it after the shelf.
    zip({file}, ArchiveExport::fileBase(file.url));
}

void ShelfToolLauncher::zipAllFiles(const QList<ShelfFile>& files) {
    zip(files, shelfName());
}

void ShelfToolLauncher::zipSelectedFiles(const QList<ShelfFile>& files) {
    // A shelf called "Photos" gives "Photos-selected", which tells the archive apart from one of
    // the whole shelf.
    zip(files, shelfName() + QStringLiteral("-selected"));
}

// Only ids that were both handed over and archived leave the shelf: with a and b handed and b and
// c reported, just b goes. A file that did not get into the archive stays.
void ShelfToolLauncher::archiveCompleted(const QSet<QUuid>& handed, const QList<QUuid>& archived) const {
    QSet<QUuid> leaving;
    for (const QUuid& id : archived) {
        if (handed.contains(id))
            leaving.insert(id);
    }
    removeFromShelf(leaving);
}

// --- Rename ---

void ShelfToolLauncher::rename(const QList<ShelfFile>& files) {
    if (files.isEmpty())
        return;
    // No ids are kept here, unlike with the other tools, since a rename takes no file off the
    // shelf.
    BatchRenameWindowController::shared().show(
        files, std::nullopt,
        [launcher = *this](const RenameMap& names) { launcher.applyRenameWindowResult(names); });
}

void ShelfToolLauncher::renameFilesWithTool(const ShelfFile& file) {
    rename({file});
}

void ShelfToolLauncher::renameSelectedFiles(const QList<ShelfFile>& files) {
    rename(files);
}

void ShelfToolLauncher::applyRenameWindowResult(const RenameMap& newNames) const {
    ShelfManager* manager = ShelfManager::shared();
    if (!manager)
        return;
    // The constructor has done this already; repeating it costs nothing and covers a handler that
    // was cleared since.
    installRenameFailureAlert();
    // The renames may report back after the manager is gone, so the callback holds a guarded
    // pointer and checks it before it emits the manager's signal.
    QPointer<ShelfManager> guarded(manager);
    RenameOnDisk::applyRenames(newNames, *manager, m_shelfID, true, [guarded](const QStringList&) {
        if (guarded)
            Q_EMIT guarded->shelvesChanged();
    });
}

// --- Flatten ---

void ShelfToolLauncher::flatten(const QList<ShelfFile>& files) {
    if (files.isEmpty())
        return;
    FlattenToFolderWindowController::shared().show(
        files, shelfName(), std::nullopt,
        [launcher = *this, handed = idsOf(files)](const QSet<QUuid>& moved) {
            launcher.flattenCompleted(handed, moved);
        });
}

void ShelfToolLauncher::flattenFilesWithTool(const ShelfFile& file) {
    flatten({file});
}

void ShelfToolLauncher::flattenSelectedFiles(const QList<ShelfFile>& files) {
    flatten(files);
}

void ShelfToolLauncher::flattenCompleted(const QSet<QUuid>& handed, const QSet<QUuid>& moved) const {
    // intersect() changes the set it is called on, so it works on a copy of `moved`.
    QSet<QUuid> leaving = moved;
    leaving.intersect(handed);
    removeFromShelf(leaving);
}

// --- Convert ---

void ShelfToolLauncher::convertOneFile(const ShelfFile& file) {
    openConvertPanel({file}, std::nullopt);
}

void ShelfToolLauncher::convertFiles(const QList<ShelfFile>& files) {
    openConvertPanel(files, std::nullopt);
}

// The shared way into the convert window; without an initial preset the choice is left to the
// window.
void ShelfToolLauncher::openConvertPanel(const QList<ShelfFile>& files,
                                         const std::optional<ConversionPreset>& initialPreset) {
    if (files.isEmpty())
        return;
    ConversionOptionsWindowController::shared().show(
        files, shelfName(), m_progressState ? m_progressState() : nullptr,
        [launcher = *this,
         handed = idsOf(files)](const QList<QUrl>& outputs, const QList<QUrl>& convertedSources,
                                ConversionOutputMode mode, const std::optional<QUrl>& folder) {
            launcher.handleShelfConversionOutputs(handed, outputs, convertedSources, mode, folder);
        },
        initialPreset);
}

QString ShelfToolLauncher::convertedShelfName(const QString& sourceShelfName) {
    return ConvertedShelf::name(sourceShelfName);
}

QList<QUrl> ShelfToolLauncher::convertedShelfURLs(const QList<QUrl>& outputs, ConversionOutputMode mode,
                                                  const std::optional<QUrl>& outputFolder) {
    return ConvertedShelf::shelfURLs(outputs, mode, outputFolder);
}

// The order matters. The new shelf takes its name from the source shelf and is filled first, then
// the source may be cleared, and the request to open the new shelf comes last. Without any output
// nothing happens at all, so a conversion that gave nothing leaves the source shelf as it was.
void ShelfToolLauncher::handleShelfConversionOutputs(const QSet<QUuid>& handed, const QList<QUrl>& outputs,
                                                     const QList<QUrl>& convertedSources,
                                                     ConversionOutputMode mode,
                                                     const std::optional<QUrl>& outputFolder) const {
    ShelfManager* manager = ShelfManager::shared();
    if (outputs.isEmpty() || !manager)
        return;
    const AppSettings& settings = AppSettings::shared();
    std::optional<QUuid> converted;
    if (settings.createConvertedShelf()) {
        const Shelf shelf = ConvertedShelf::make(shelfName());
        // addFiles() finds its shelf by id, so the shelf has to be in the manager's list before
        // its files are added.
        manager->appendShelf(shelf);
        manager->addFiles(convertedShelfURLs(outputs, mode, outputFolder), shelf.id);
        converted = shelf.id;
    }
    // Does not depend on the setting above: the source can be cleared even when no new shelf was
    // made. Files without output stay.
    if (settings.clearShelfAfterConversion())
        removeHandedWithOutput(handed, convertedSources);
    if (converted) {
        // The timer is bound to the application and holds only a copy of the id, so the shelf
        // opens even if the launcher is gone by then.
        Scheduler::shared().after(convertedShelfOpenDelayMs, QCoreApplication::instance(),
                                  [id = *converted] { postOpenSpecificShelf(id); });
    }
}
