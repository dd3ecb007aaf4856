#pragma once

#include "model/ArchivePreset.h"
#include "model/ConversionPreset.h"
#include "model/FlattenPreset.h"
#include "model/RenamePreset.h"
#include "model/ShelfFavoriteAction.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class ShelfManager;
struct Shelf;

// Where a new favourite's output goes, as the output question settled it.
struct FavoriteOutputChoice final {
    ShelfFavoriteDestinationMode mode = ShelfFavoriteDestinationMode::none;
    std::optional<ShelfFavoriteDestination> destination;
};

// Everything that creates, changes or removes the favourites of one shelf. Questions go through
// UserPrompts; the shelf and the favourite are looked up by id only after a question has been answered,
// so one that went away meanwhile is left alone. Each change is written back and the shelves are saved
// at once. Main thread only.
class FavoritePinning final {
public:
    FavoritePinning(ShelfManager& manager, const QUuid& shelfID);

    void pinArchivePreset(const ArchivePreset& preset);
    void pinRenamePreset(const RenamePreset& preset);
    void pinConvertPreset(const ConversionPreset& preset);
    void pinFlattenPreset(const FlattenPreset& preset);

    // Asks whether a favourite of `tool` saves to a fixed folder or asks at each run; no value when the
    // user cancels the alert or the folder panel.
    static std::optional<FavoriteOutputChoice> chooseFavoriteOutput(ShelfFavoriteToolKind tool);

    void editFavoriteLabel(const ShelfFavoriteAction& favorite);
    void chooseFavoriteSavedFolder(const ShelfFavoriteAction& favorite);
    void setFavoriteAskEachTime(const ShelfFavoriteAction& favorite);
    // Saves the shelves even when no favourite has this id.
    void unpinFavorite(const QUuid& favoriteID);
    void setFavoriteButtonDisplayMode(ShelfFavoriteButtonDisplayMode mode);

    // The run title, marked when the favourite's preset is gone.
    static QString pinnedFavoriteTitle(const ShelfFavoriteAction& favorite);

private:
    // `outputAsked`: whether the tool asks where the output goes.
    void pinPreset(ShelfFavoriteToolKind tool, const QUuid& presetID, const QString& presetName,
                   bool outputAsked);
    // Applies `change` to the shelf as it is now, then writes it back and saves, unless the shelf is gone
    // or `change` answers false.
    void changeShelf(const std::function<bool(Shelf&)>& change);
    void changeFavorite(const QUuid& favoriteID, const std::function<void(ShelfFavoriteAction&)>& change);

    QPointer<ShelfManager> m_manager;
    QUuid m_shelfID;
};
