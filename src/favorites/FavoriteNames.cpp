/*
 * Turns a favourite into its titles, help text and button symbols, and decides from the settings
 * and the preset store whether it may run. The answers build on one another: the run title joins
 * the tool word and the display name, the help text extends that title, and the runnable test
 * combines the tool switch, the preset lookup and the output check. A convert favourite needs an
 * extra lookup, since whether it writes to a folder depends on its preset's output mode and not on
 * the favourite itself. Nothing is cached, so a changed setting or deleted preset shows at the
 * next call.
 */
#include "favorites/FavoriteNames.h"

#include "model/PresetStore.h"
#include "settings/AppSettings.h"
#include "settings/ConversionOptions.h"
#include "settings/RawEnum.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The output mode of the favourite's conversion preset; none when the preset is gone. An unknown stored
// mode counts as a flat folder.
std::optional<ConversionOutputMode> conversionOutputMode(const ShelfFavoriteAction& favorite) {
    const std::optional<ConversionPreset> preset =
        FavoriteNames::findPreset(PresetStore::shared().conversionPresets(), favorite.presetID);
    if (!preset)
        return std::nullopt;
    // The fallback differs from overwrite, so a convert favourite with an unreadable mode is still
    // treated as one that needs an output folder.
    return enumFromRaw<ConversionOutputMode>(preset->outputMode).value_or(ConversionOutputMode::flatFolder);
}

// A folder URL's last component as the file manager names it; the root stays "/".
QString lastPathComponent(const QUrl& url) {
    // Cleaning drops a trailing slash, after which fileName would otherwise be empty: "/data/Out/"
    // becomes "/data/Out" and yields "Out". For "/" the name stays empty, and the path itself is
    // returned.
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

QString FavoriteNames::toolWord(ShelfFavoriteToolKind tool) {
    switch (tool) {
    case ShelfFavoriteToolKind::archive:
        return QStringLiteral("Zip");
    case ShelfFavoriteToolKind::flatten:
        return QStringLiteral("Flatten");
    case ShelfFavoriteToolKind::rename:
        return QStringLiteral("Rename");
    case ShelfFavoriteToolKind::convert:
        return QStringLiteral("Convert");
    }
    // Reached only by a value outside the four enumerators. Leaving out a default case lets the
    // compiler warn when a new tool is not handled above.
    return {};
}

QString FavoriteNames::toolSymbol(ShelfFavoriteToolKind tool) {
    switch (tool) {
    case ShelfFavoriteToolKind::archive:
        return QStringLiteral("archivebox.fill");
    case ShelfFavoriteToolKind::flatten:
        return QStringLiteral("folder.badge.minus");
    case ShelfFavoriteToolKind::rename:
        return QStringLiteral("character.cursor.ibeam");
    case ShelfFavoriteToolKind::convert:
        return QStringLiteral("arrow.triangle.2.circlepath");
    }
    return {};
}

QString FavoriteNames::outputFolderPanelMessage(ShelfFavoriteToolKind tool) {
    if (tool == ShelfFavoriteToolKind::rename)
        return {};
    return QStringLiteral("Choose ") + toolWord(tool) + QStringLiteral(" output folder");
}

QString FavoriteNames::presetMissingMessage(ShelfFavoriteToolKind tool) {
    return QStringLiteral("The saved ") + toolWord(tool) + QStringLiteral(" preset could not be found.");
}

bool FavoriteNames::isFavoriteToolEnabled(ShelfFavoriteToolKind tool) {
    const AppSettings& settings = AppSettings::shared();
    switch (tool) {
    case ShelfFavoriteToolKind::archive:
        return settings.showZipFeature();
    case ShelfFavoriteToolKind::flatten:
        return settings.showFlattenFeature();
    case ShelfFavoriteToolKind::rename:
        return settings.showBatchRenameFeature();
    case ShelfFavoriteToolKind::convert:
        return settings.showConvertFeature();
    }
    return false;
}

// Matches by id alone, so a preset renamed since pinning is still found; the name stored in the
// favourite plays no part.
bool FavoriteNames::favoritePresetExists(const ShelfFavoriteAction& favorite) {
    const PresetStore& store = PresetStore::shared();
    switch (favorite.tool) {
    case ShelfFavoriteToolKind::archive:
        return findPreset(store.archivePresets(), favorite.presetID).has_value();
    case ShelfFavoriteToolKind::flatten:
        return findPreset(store.flattenPresets(), favorite.presetID).has_value();
    case ShelfFavoriteToolKind::rename:
        return findPreset(store.renamePresets(), favorite.presetID).has_value();
    case ShelfFavoriteToolKind::convert:
        return findPreset(store.conversionPresets(), favorite.presetID).has_value();
    }
    return false;
}

// Checks that a run would know where to write. A favourite that asks at each run counts as ready,
// because its folder is chosen when the run is requested.
bool FavoriteNames::isFavoriteOutputReady(const ShelfFavoriteAction& favorite) {
    if (favorite.tool == ShelfFavoriteToolKind::rename)
        return true;
    if (favorite.tool == ShelfFavoriteToolKind::convert) {
        const std::optional<ConversionOutputMode> mode = conversionOutputMode(favorite);
        // Without the preset the mode is unknown, so the favourite is not ready even if it has a
        // saved folder.
        if (!mode)
            return false;
        // Overwriting puts the output in place of the source, so this answers before the
        // destination is looked at: a saved-folder mode without a folder does not block it.
        if (*mode == ConversionOutputMode::overwrite)
            return true;
    }
    if (favorite.destinationMode == ShelfFavoriteDestinationMode::savedFolder)
        return favorite.destination.has_value();
    return true;
}

bool FavoriteNames::isFavoriteRunnable(const ShelfFavoriteAction& favorite) {
    return isFavoriteToolEnabled(favorite.tool) && favoritePresetExists(favorite) &&
           isFavoriteOutputReady(favorite);
}

bool FavoriteNames::favoriteUsesOutputFolder(const ShelfFavoriteAction& favorite) {
    switch (favorite.tool) {
    case ShelfFavoriteToolKind::archive:
    case ShelfFavoriteToolKind::flatten:
        return true;
    case ShelfFavoriteToolKind::rename:
        return false;
    case ShelfFavoriteToolKind::convert: {
        const std::optional<ConversionOutputMode> mode = conversionOutputMode(favorite);
        // A missing preset answers false here, so FavoriteRunner asks for no folder and goes on to
        // report the missing preset instead of opening a panel for a run that cannot start.
        return mode && *mode != ConversionOutputMode::overwrite;
    }
    }
    return false;
}

QString FavoriteNames::favoriteDisplayName(const ShelfFavoriteAction& favorite) {
    if (favorite.customLabel) {
        // A label of nothing but spaces counts as no label. The fallback is the name stored in the
        // favourite, not the one the preset has in the store now.
        const QString trimmed = favorite.customLabel->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return favorite.presetName;
}

QString FavoriteNames::favoriteRunTitle(const ShelfFavoriteAction& favorite) {
    return toolWord(favorite.tool) + QStringLiteral(": ") + favoriteDisplayName(favorite);
}

QString FavoriteNames::favoriteHelpText(const ShelfFavoriteAction& favorite) {
    const QString separator = QStringLiteral(" \u00B7 ");
    const QString asks = separator + QStringLiteral("asks for folder");
    const QString title = favoriteRunTitle(favorite);
    switch (favorite.destinationMode) {
    // No stored choice still means a question for tools that write to a folder, because
    // FavoriteRunner opens the panel for any mode but savedFolder. An archive favourite named
    // "Photos" reads "Zip: Photos · asks for folder".
    case ShelfFavoriteDestinationMode::none:
        switch (favorite.tool) {
        case ShelfFavoriteToolKind::archive:
        case ShelfFavoriteToolKind::flatten:
            return title + asks;
        case ShelfFavoriteToolKind::rename:
            return title;
        case ShelfFavoriteToolKind::convert:
            return favoriteUsesOutputFolder(favorite) ? title + asks : title;
        }
        return title;
    case ShelfFavoriteDestinationMode::askEachTime:
        return title + asks;
    case ShelfFavoriteDestinationMode::savedFolder:
        // A saved-folder favourite that lost its folder gets a general wording, since there is no
        // path to name.
        if (!favorite.destination)
            return title + separator + QStringLiteral("Saved folder");
        return title + separator + lastPathComponent(favorite.destination->resolvedURL());
    }
    return title;
}

QString FavoriteNames::positionBadgeText(int position) {
    // Position 9 gives "9" and position 10 gives "9+", which keeps the badge at two characters or
    // fewer for positions from 1 up.
    return position < 10 ? QString::number(position) : QStringLiteral("9+");
}
