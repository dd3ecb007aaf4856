/*
 * Pins presets to a shelf as favourites and edits the ones already there. Pinning first settles
 * the output question, if the tool has one, and then adds the favourite unless an equal one
 * exists. Each edit ends in changeShelf, which fetches the shelf by id, lets a callback alter that
 * copy, and writes back and saves when the callback answers true. Edits to a single favourite pass
 * through changeFavorite, which finds it by id inside that copy. The favourite passed in by a
 * caller therefore supplies the id and starting values, and is not itself written back.
 */
#include "favorites/FavoritePinning.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "platform/UserPrompts.h"
#include "settings/ConversionOptions.h"
#include "settings/RawEnum.h"

#include <algorithm>

namespace {

// Reduces a destination to its path for comparing, which leaves the bookmark stored beside the
// path out of the duplicate test.
std::optional<QString> destinationPath(const std::optional<ShelfFavoriteDestination>& destination) {
    return destination ? std::optional<QString>(destination->path) : std::nullopt;
}

} // namespace

FavoritePinning::FavoritePinning(ShelfManager& manager, const QUuid& shelfID)
    : m_manager(&manager)
    , m_shelfID(shelfID) {
}

void FavoritePinning::pinArchivePreset(const ArchivePreset& preset) {
    pinPreset(ShelfFavoriteToolKind::archive, preset.id, preset.name, true);
}

void FavoritePinning::pinRenamePreset(const RenamePreset& preset) {
    // Renaming has no output folder, so no question is asked and the favourite keeps the default
    // mode, none.
    pinPreset(ShelfFavoriteToolKind::rename, preset.id, preset.name, false);
}

void FavoritePinning::pinConvertPreset(const ConversionPreset& preset) {
    // An unreadable mode gives an empty optional, which is unequal to overwrite, so the output
    // question is asked. That agrees with FavoriteNames, which treats such a mode as a flat
    // folder.
    const bool inPlace =
        enumFromRaw<ConversionOutputMode>(preset.outputMode) == ConversionOutputMode::overwrite;
    pinPreset(ShelfFavoriteToolKind::convert, preset.id, preset.name, !inPlace);
}

void FavoritePinning::pinFlattenPreset(const FlattenPreset& preset) {
    pinPreset(ShelfFavoriteToolKind::flatten, preset.id, preset.name, true);
}

void FavoritePinning::pinPreset(ShelfFavoriteToolKind tool, const QUuid& presetID, const QString& presetName,
                                bool outputAsked) {
    FavoriteOutputChoice output;
    if (outputAsked) {
        const std::optional<FavoriteOutputChoice> chosen = chooseFavoriteOutput(tool);
        if (!chosen)
            return;
        output = *chosen;
    }
    changeShelf([&](Shelf& shelf) {
        // A duplicate has the same tool, preset, scope, mode and folder path, and no custom label.
        // One preset can thus be pinned once for "/a" and again for "/b", and a favourite the user
        // has labelled does not stop a plain one from being added.
        const bool pinnedAlready =
            std::any_of(shelf.favorites.cbegin(), shelf.favorites.cend(), [&](const ShelfFavoriteAction& f) {
                return f.tool == tool && f.presetID == presetID &&
                       f.scope == ShelfFavoriteScope::selectionOrAll && f.destinationMode == output.mode &&
                       destinationPath(f.destination) == destinationPath(output.destination) &&
                       !f.customLabel;
            });
        // Answering false makes changeShelf skip both the write-back and the save.
        if (pinnedAlready)
            return false;
        ShelfFavoriteAction favorite;
        // The favourite has an id of its own because several favourites may share one preset, and
        // later edits and run feedback must reach just one of them.
        favorite.id = QUuid::createUuid();
        favorite.tool = tool;
        favorite.presetID = presetID;
        favorite.presetName = presetName;
        favorite.scope = ShelfFavoriteScope::selectionOrAll;
        favorite.destinationMode = output.mode;
        favorite.destination = output.destination;
        shelf.favorites.append(favorite);
        return true;
    });
}

std::optional<FavoriteOutputChoice> FavoritePinning::chooseFavoriteOutput(ShelfFavoriteToolKind tool) {
    const std::optional<int> answer = UserPrompts::shared().askChoice(UserPrompts::ChoiceAlert{
        FavoriteNames::toolWord(tool) + QStringLiteral(" Favorite Output"),
        QStringLiteral("Choose whether this favorite saves to a fixed folder or asks each time you run it."),
        {QStringLiteral("Saved Folder"), QStringLiteral("Ask Each Time"), QStringLiteral("Cancel")}});
    // The answer is the position in the button list above: 0 for the saved folder, 1 for asking
    // each time, 2 for cancel. Reordering the buttons means changing these tests too. An empty
    // answer equals neither number and ends as a cancel.
    if (answer == 0) {
        const std::optional<QUrl> folder =
            FavoriteRunner::chooseOutputFolder(FavoriteNames::outputFolderPanelMessage(tool));
        if (!folder)
            return std::nullopt;
        // A scratch favourite, used so that the mode, path and bookmark are filled in by the same
        // function that changes the folder of an existing favourite. Only those two fields are
        // taken from it.
        ShelfFavoriteAction saved;
        FavoriteRunner::setFavoriteSavedFolder(saved, *folder);
        return FavoriteOutputChoice{saved.destinationMode, saved.destination};
    }
    if (answer == 1)
        return FavoriteOutputChoice{ShelfFavoriteDestinationMode::askEachTime, std::nullopt};
    return std::nullopt;
}

void FavoritePinning::editFavoriteLabel(const ShelfFavoriteAction& favorite) {
    const std::optional<UserPrompts::TextAnswer> answer =
        UserPrompts::shared().askText(UserPrompts::TextAlert{
            QStringLiteral("Favorite Label"),
            QStringLiteral("Set a custom label for this favorite. Leave it empty to use the preset name."),
            {QStringLiteral("Save"), QStringLiteral("Reset"), QStringLiteral("Cancel")},
            favorite.customLabel.value_or(QString()),
            QSize(240, 24)});
    // Button 0 is Save and 1 is Reset; anything above, or no answer, leaves the label as it was.
    if (!answer || answer->button > 1)
        return;
    // Reset and a Save with blank text both give an empty string here, which the callback below
    // turns into no custom label. An empty label is therefore not stored.
    const QString label = answer->button == 0 ? answer->text.trimmed() : QString();
    changeFavorite(favorite.id, [&](ShelfFavoriteAction& f) {
        if (label.isEmpty())
            f.customLabel.reset();
        else
            f.customLabel = label;
    });
}

void FavoritePinning::chooseFavoriteSavedFolder(const ShelfFavoriteAction& favorite) {
    const std::optional<QUrl> folder =
        FavoriteRunner::chooseOutputFolder(FavoriteNames::outputFolderPanelMessage(favorite.tool));
    if (!folder)
        return;
    changeFavorite(favorite.id,
                   [&](ShelfFavoriteAction& f) { FavoriteRunner::setFavoriteSavedFolder(f, *folder); });
}

void FavoritePinning::setFavoriteAskEachTime(const ShelfFavoriteAction& favorite) {
    changeFavorite(favorite.id, [](ShelfFavoriteAction& f) {
        f.destinationMode = ShelfFavoriteDestinationMode::askEachTime;
        // The old folder goes together with the mode. Left behind, its path would make this
        // favourite differ from a newly pinned one that asks each time, and pinPreset would miss
        // the duplicate.
        f.destination.reset();
    });
}

void FavoritePinning::unpinFavorite(const QUuid& favoriteID) {
    changeShelf([&](Shelf& shelf) {
        shelf.favorites.removeIf([&](const ShelfFavoriteAction& f) { return f.id == favoriteID; });
        return true;
    });
}

void FavoritePinning::setFavoriteButtonDisplayMode(ShelfFavoriteButtonDisplayMode mode) {
    changeShelf([&](Shelf& shelf) {
        shelf.favoriteButtonDisplayMode = mode;
        return true;
    });
}

QString FavoritePinning::pinnedFavoriteTitle(const ShelfFavoriteAction& favorite) {
    const QString title = FavoriteNames::favoriteRunTitle(favorite);
    return FavoriteNames::favoritePresetExists(favorite) ? title
                                                         : title + QStringLiteral(" (Missing Preset)");
}

void FavoritePinning::changeShelf(const std::function<bool(Shelf&)>& change) {
    // The guarded pointer turns null when the manager is destroyed, for instance while a question
    // is open.
    if (!m_manager)
        return;
    // This is a copy, so whatever the callback did to it is dropped unless updateShelf puts it
    // back.
    std::optional<Shelf> shelf = m_manager->shelf(m_shelfID);
    if (!shelf || !change(*shelf))
        return;
    m_manager->updateShelf(*shelf);
    m_manager->saveShelves();
}

void FavoritePinning::changeFavorite(const QUuid& favoriteID,
                                     const std::function<void(ShelfFavoriteAction&)>& change) {
    changeShelf([&](Shelf& shelf) {
        for (ShelfFavoriteAction& f : shelf.favorites) {
            if (f.id == favoriteID) {
                change(f);
                return true;
            }
        }
        // The favourite was unpinned in the meantime; nothing is written or saved.
        return false;
    });
}
