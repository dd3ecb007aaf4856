#pragma once

#include "favorites/FavoriteRunner.h"
#include "model/ArchivePreset.h"
#include "tools/archive/ArchiveExport.h"

#include <QString>

#include <functional>

// The archive, rename and flatten runs of favourites: each drives its tool with the preset's values in
// place of an options window and ends its run through the runner. Main thread only.
class FavoriteToolRuns final {
public:
    FavoriteToolRuns() = delete;

    // Puts an archive password on the clipboard as a secret (the GUI installs it); without one the
    // password stays off the clipboard.
    static void setSecretClipboard(std::function<void(const QString&)> copy);

    // Starts the tool of `run`, whose preset the runner has found.
    static void start(FavoriteRunner& runner, const QueuedFavoriteRun& run);

    // The name before its extension of the archive of several files: "<shelf>-selected" for a selection
    // that is not the whole shelf, else the shelf's name. One file's archive takes the file's name.
    static QString archiveBaseName(const QList<ShelfFile>& files, const FavoriteRunner& runner);

    static QString invalidPatternMessage() {
        return QStringLiteral("The Rename preset contains an invalid regular expression.");
    }
    static QString invalidPatternAlertTitle() { return QStringLiteral("Rename Favorite Failed"); }
    static QString invalidPatternAlertText() {
        return QStringLiteral("The saved Rename preset contains an invalid regular expression.");
    }
    static QString passwordUnreadableMessage() {
        return QStringLiteral("The preset's password could not be read from the keyring, so no archive was "
                              "made. Unlock the keyring and try again.");
    }
    static QString passwordMissingMessage() {
        return QStringLiteral("The preset's password is not in the keyring, so no archive was made. Open the "
                              "preset in the archive tool, enter its password again and save it.");
    }
    static QString renameFailedTitle() { return QStringLiteral("Some files could not be renamed"); }
    static QString flattenFailedTitle() { return QStringLiteral("Flatten Favorite Failed"); }

private:
    static void runArchiveFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run);
    // The archive run once the preset's password is known.
    static void archiveWithPreset(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                  const ArchivePreset& preset, const FavoriteResolvedFolder& folder);
    // The archive run once its files are found.
    static void archiveResolved(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                const ArchivePreset& preset, const FavoriteResolvedFolder& folder,
                                const QString& safeBaseName, ArchiveJob job);
    static void runRenameFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run);
    static void runFlattenFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run);
};
