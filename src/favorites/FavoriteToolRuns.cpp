/*
 * Maps a favourite's saved preset onto the matching tool and reports the tool's outcome to the
 * runner under the run's id. start picks the tool; archive and flatten first settle an output
 * folder, and archive then passes through a password step, a search for its files and the build
 * itself. The slow parts finish in callbacks, which check that the runner still exists or that the
 * run is still the running one before they act. A finish value of true is success, false is
 * failure and no value is a cancel. The clipboard handler is the only state kept here between
 * runs.
 */
#include "favorites/FavoriteToolRuns.h"

#include "favorites/FavoriteConvertRun.h"
#include "favorites/FavoriteNames.h"
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/DetachedWork.h"
#include "platform/UserPrompts.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"
#include "tools/archive/ArchiveBuilder.h"
#include "tools/archive/ArchiveExport.h"
#include "tools/flatten/FlattenEngine.h"
#include "tools/rename/RenameEngine.h"
#include "tools/rename/RenameOnDisk.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A static inside the function is built on first use, so the setter can be called at any point of
// start-up. Until a handler is set the function is empty and tests false, which archiveWithPreset
// relies on before calling it.
std::function<void(const QString&)>& secretClipboard() {
    static std::function<void(const QString&)> copy;
    return copy;
}

// The match is exact and case-sensitive, and any other text falls back to ZIP: "7z" gives
// sevenZip, while "7Z" or an empty string gives zip.
ArchiveFormat parseFormat(const QString& raw) {
    if (raw == u"7z")
        return ArchiveFormat::sevenZip;
    if (raw == u"tarGz")
        return ArchiveFormat::tarGz;
    return ArchiveFormat::zip;
}

// Text other than "fast" or "max", including an empty string, means the normal level.
CompressionLevel parseLevel(const QString& raw) {
    if (raw == u"fast")
        return CompressionLevel::fast;
    if (raw == u"max")
        return CompressionLevel::max;
    return CompressionLevel::normal;
}

QSet<QUuid> idsOf(const QList<ShelfFile>& files) {
    QSet<QUuid> ids;
    for (const ShelfFile& file : files)
        ids.insert(file.id);
    return ids;
}

} // namespace

// Replaces the handler for later runs; passing an empty function turns the copying off again.
void FavoriteToolRuns::setSecretClipboard(std::function<void(const QString&)> copy) {
    secretClipboard() = std::move(copy);
}

// Each tool function owns the ending of its run, so a path that stops early while the run is still
// current has to call finishFavoriteRun itself. Convert is the one tool whose preset is looked up
// here; the others look up their own.
void FavoriteToolRuns::start(FavoriteRunner& runner, const QueuedFavoriteRun& run) {
    switch (run.favorite.tool) {
    case ShelfFavoriteToolKind::archive:
        return runArchiveFavorite(runner, run);
    case ShelfFavoriteToolKind::rename:
        return runRenameFavorite(runner, run);
    case ShelfFavoriteToolKind::flatten:
        return runFlattenFavorite(runner, run);
    case ShelfFavoriteToolKind::convert: {
        const std::optional<ConversionPreset> preset =
            FavoriteNames::findPreset(PresetStore::shared().conversionPresets(), run.favorite.presetID);
        // A preset that can't be found ends the run as cancelled, not as a failure.
        if (!preset)
            return runner.finishFavoriteRun(run.id, std::nullopt);
        return FavoriteConvertRun::runConvertFavorite(runner, run, *preset);
    }
    }
}

// Selection is compared by count, not by id. With a shelf "Trip" of 5 files, a run of 2 files
// while 2 are selected gives "Trip-selected"; with all 5 selected, or none, it gives "Trip". A
// shelf that no longer exists gives an empty name.
QString FavoriteToolRuns::archiveBaseName(const QList<ShelfFile>& files, const FavoriteRunner& runner) {
    const std::optional<Shelf> shelf = runner.manager().shelf(runner.shelfID());
    if (!shelf)
        return {};
    const qsizetype selected = runner.selection().selectedFiles(shelf->files).size();
    if (selected != 0 && selected == files.size() && selected < shelf->files.size())
        return shelf->name + QStringLiteral("-selected");
    return shelf->name;
}

void FavoriteToolRuns::runArchiveFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run) {
    // The optional holds its own copy of the preset, so later changes to the store don't affect
    // this run.
    const std::optional<ArchivePreset> preset =
        FavoriteNames::findPreset(PresetStore::shared().archivePresets(), run.favorite.presetID);
    // Resolving the folder may open a panel, and the window with its runner can go away while that
    // is open. The reference must not be used again until this pointer has been checked.
    const QPointer<FavoriteRunner> alive(&runner);
    const std::optional<FavoriteResolvedFolder> folder = runner.resolveFavoriteOutputFolder(run.favorite);
    if (!alive)
        return;
    if (!preset || !folder)
        return runner.finishFavoriteRun(run.id, std::nullopt);
    // No wait is needed when the preset wants no password or already carries one.
    if (!preset->usePassword || !preset->password.isEmpty())
        return archiveWithPreset(runner, run, *preset, *folder);
    // The password comes from the secret store; the run waits for it without holding up the window, and
    // a run cancelled meanwhile is over.
    PresetStore::shared().readArchivePassword(
        preset->id, &runner,
        [&runner, run, preset = *preset, folder = *folder](const std::optional<QString>& password) mutable {
            // Another run may have become the running one during the wait, so the id is compared
            // before anything is shown or built.
            if (runner.runningRunID() != run.id)
                return;
            // Never an archive without the protection the preset asks for (only 7Z takes a password).
            // A keyring without the item (it refused the password when the preset was saved) is no
            // reason to drop the protection either.
            if ((!password || password->isEmpty()) && parseFormat(preset.format) == ArchiveFormat::sevenZip) {
                // No value means the password could not be read; an empty one means the keyring
                // has no such item. Each has its own advice for the user.
                const QString message = password ? passwordMissingMessage() : passwordUnreadableMessage();
                UserPrompts::shared().showWarning(ArchiveExport::exportFailedTitle(), message);
                return runner.finishFavoriteRun(run.id, false, message);
            }
            // Without a value this point is reached only for formats other than 7Z, where an empty
            // password is acceptable.
            preset.password = password.value_or(QString());
            archiveWithPreset(runner, run, preset, folder);
        });
}

// Reached either directly or from the password callback. It checks what can stop the run early,
// starts the progress display and then has the files looked up; building starts only once their
// URLs arrive.
void FavoriteToolRuns::archiveWithPreset(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                         const ArchivePreset& preset, const FavoriteResolvedFolder& folder) {
    const ArchiveFormat format = parseFormat(preset.format);
    const bool withPassword = preset.usePassword && !preset.password.isEmpty();
    // Handed over before any check, so the user has it even when 7-Zip turns out to be missing.
    if (format == ArchiveFormat::sevenZip && withPassword && secretClipboard())
        secretClipboard()(preset.password);

    runner.setFavoriteProgressIsManagedByTool(true);
    if (run.files.isEmpty())
        return runner.finishFavoriteRun(run.id, std::nullopt);
    if (format == ArchiveFormat::sevenZip && !archiveToolPath(format)) {
        const QString message = ArchiveBuilder::missingSevenZipMessage(!preset.zipIndividually);
        UserPrompts::shared().showWarning(ArchiveExport::exportFailedTitle(), message);
        return runner.finishFavoriteRun(run.id, false, message);
    }
    // The shelf and its selection as they are now name the archive of several files.
    const QString shelfBaseName = run.files.size() == 1 ? QString() : archiveBaseName(run.files, runner);

    ArchiveJob job;
    job.format = format;
    job.level = parseLevel(preset.compressionLevel);
    job.usePassword = preset.usePassword;
    job.password = preset.password;
    job.progressState = &runner.progress();
    job.removeOriginals = preset.removeOriginals;
    // The cancel action keeps its own copy of the token pointer, so it still works after the job
    // is moved into the callback below, and the cancel is seen there through the job's token.
    runner.progress().start(ArchiveExport::progressLabel(), [token = job.token] { token->cancel(); });

    // Thousands of files moved since they were added are looked for off the main thread.
    ShelfFile::resolveURLsInBackground(
        run.files, &runner,
        [guard = QPointer<FavoriteRunner>(&runner), run, preset, folder, shelfBaseName,
         job = std::move(job)](const QList<QUrl>& urls) mutable {
            if (!guard || guard->runningRunID() != run.id)
                return;
            FavoriteRunner& runner = *guard;
            // Cancelled from the ring while the files were looked for: nothing was made.
            if (job.token->cancelled()) {
                // The archive step that would take over the progress display is never reached, so
                // it is cleared here.
                runner.progress().reset();
                return runner.finishFavoriteRun(run.id, std::nullopt);
            }
            job.inputs = urls;
            // One URL takes that file's own base name as found now; several use the name fixed
            // before the search. Either way safeName is applied before the name is used in a path.
            const QString baseName = urls.size() == 1 ? ArchiveExport::fileBase(urls.first()) : shelfBaseName;
            archiveResolved(runner, run, preset, folder, ArchiveExport::safeName(baseName), std::move(job));
        });
}

void FavoriteToolRuns::archiveResolved(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                       const ArchivePreset& preset, const FavoriteResolvedFolder& folder,
                                       const QString& safeBaseName, ArchiveJob job) {
    QPointer<FavoriteRunner> guard(&runner);
    const QUuid runID = run.id;
    // A failure without a message is passed on as a cancel, so only a failure that has something
    // to say is shown as one. For example, (false, "disk full") finishes with false, and (false,
    // no message) finishes with no value.
    auto completion = [guard, runID](bool success, const std::optional<QString>& message) {
        if (!guard)
            return;
        if (success)
            guard->finishFavoriteRun(runID, true);
        else
            guard->finishFavoriteRun(runID, message ? std::optional<bool>(false) : std::nullopt, message);
    };
    // The ids are collected now from the run's fixed file list, so shelf or selection changes
    // during the build don't alter which entries are removed.
    auto removeArchivedFilesFromShelf = [guard, ids = idsOf(run.files)] {
        if (guard)
            guard->removeFilesFromShelf(ids);
    };
    // Individual archives go straight to the folder call; a combined one is given a temporary URL
    // first, along with the folder and name for the final file.
    if (preset.zipIndividually) {
        ArchiveExport::archiveEachFileToFolder(std::move(job), safeBaseName, folder.url, completion,
                                               removeArchivedFilesFromShelf);
    } else {
        const QUrl temporary = ArchiveExport::temporaryArchiveURL(safeBaseName, job.format);
        ArchiveExport::archiveFilesToFolder(std::move(job), temporary, folder.url, safeBaseName, completion,
                                            removeArchivedFilesFromShelf);
    }
}

void FavoriteToolRuns::runRenameFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run) {
    const std::optional<RenamePreset> preset =
        FavoriteNames::findPreset(PresetStore::shared().renamePresets(), run.favorite.presetID);
    if (!preset)
        return runner.finishFavoriteRun(run.id, std::nullopt);
    // The pattern is checked only when the preset is advanced, uses regex and has text to find;
    // otherwise an invalid pattern left in the preset doesn't stop the run.
    if (preset->useRegex && preset->isAdvanced && !preset->findText.isEmpty() &&
        !RenameEngine::isValidPattern(preset->findText)) {
        runner.finishFavoriteRun(run.id, false, invalidPatternMessage());
        runner.scheduleFavoriteFailureAlert(invalidPatternAlertTitle(), invalidPatternAlertText());
        return;
    }
    // The names are made off the main thread: a slow pattern neither freezes the program nor holds up
    // quitting, and one too slow ends the run.
    DetachedWork::start([guard = QPointer<FavoriteRunner>(&runner), preset = *preset, run] {
        bool tooSlow = false;
        RenameMap names = RenameEngine::previewNames(preset, run.files, &tooSlow);
        // The application object lives on the main thread, so the queued call runs there, where
        // the runner and the shelf may be touched.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, run, names = std::move(names), tooSlow] {
                // A run cancelled meanwhile renames nothing.
                if (!guard || guard->runningRunID() != run.id)
                    return;
                FavoriteRunner& runner = *guard;
                if (tooSlow) {
                    runner.finishFavoriteRun(run.id, false, RenameEngine::patternTooSlowText());
                    runner.scheduleFavoriteFailureAlert(invalidPatternAlertTitle(),
                                                        RenameEngine::patternTooSlowText());
                    return;
                }
                // The engine refuses names that cannot name a file in its folder ("/", ".", ".."), as a
                // failure line.
                RenameOnDisk::applyRenames(names, runner.manager(), runner.shelfID(), false,
                                           [guard, runID = run.id](const QStringList& failures) {
                                               if (!guard)
                                                   return;
                                               // One failed name is enough to end the run as a
                                               // failure, with the failures joined one per line for
                                               // both the button's message and the alert.
                                               if (failures.isEmpty())
                                                   return guard->finishFavoriteRun(runID, true);
                                               const QString text = failures.join(QLatin1Char('\n'));
                                               guard->finishFavoriteRun(runID, false, text);
                                               guard->scheduleFavoriteFailureAlert(renameFailedTitle(), text);
                                           });
            },
            Qt::QueuedConnection);
    });
}

void FavoriteToolRuns::runFlattenFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run) {
    const std::optional<FlattenPreset> preset =
        FavoriteNames::findPreset(PresetStore::shared().flattenPresets(), run.favorite.presetID);
    // As with archives, the folder panel can outlast the runner.
    const QPointer<FavoriteRunner> alive(&runner);
    const std::optional<FavoriteResolvedFolder> folder = runner.resolveFavoriteOutputFolder(run.favorite);
    if (!alive)
        return;
    if (!preset || !folder)
        return runner.finishFavoriteRun(run.id, std::nullopt);
    // An unrecognised mode means overwriteNewest, and below an unrecognised operation means copy,
    // in which case the shelf entries are left as they are.
    const FlattenDuplicateMode policy = preset->duplicateMode == u"keepForReview"
                                            ? FlattenDuplicateMode::keepForReview
                                            : FlattenDuplicateMode::overwriteNewest;
    const FlattenOperation operation =
        preset->operation == u"move" ? FlattenOperation::move : FlattenOperation::copy;
    QPointer<FavoriteRunner> guard(&runner);
    const QUuid runID = run.id;
    // The job goes on after a cancel; its result still reaches the shelf, and the runner ignores the
    // finish of a run that is no longer its running one.
    FlattenEngine::run(run.files, folder->url, policy, operation,
                       [guard, runID, operation](const FlattenResult& r) {
                           if (!guard)
                               return;
                           if (!r.errors.isEmpty()) {
                               const QString text = r.errors.join(QLatin1Char('\n'));
                               guard->finishFavoriteRun(runID, false, text);
                               guard->scheduleFavoriteFailureAlert(flattenFailedTitle(), text);
                               return;
                           }
                           // Only a move takes entries off the shelf, and only the ids the engine
                           // reports as moved. This happens before the finish and doesn't depend
                           // on it, so a cancelled run's moved files leave the shelf too.
                           if (operation == FlattenOperation::move) {
                               const QSet<QUuid> moved(r.movedFileIDs.begin(), r.movedFileIDs.end());
                               // Removing files also saves the shelves, so an empty set is
                               // skipped.
                               if (!moved.isEmpty())
                                   guard->removeFilesFromShelf(moved);
                           }
                           guard->finishFavoriteRun(runID, true);
                       });
}
