#pragma once

#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFavoriteEnums.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <optional>

// How every view names a favourite and judges whether it can run. Plain functions of the favourite, the
// shared settings and the shared preset store, evaluated afresh at every call. Main thread only.
class FavoriteNames final {
public:
    FavoriteNames() = delete;

    // The tool's word in titles and messages ("Zip", "Flatten", "Rename", "Convert").
    static QString toolWord(ShelfFavoriteToolKind tool);
    // The symbol image name of the tool's buttons.
    static QString toolSymbol(ShelfFavoriteToolKind tool);
    // "Choose <word> output folder"; empty for rename, which writes no folder.
    static QString outputFolderPanelMessage(ShelfFavoriteToolKind tool);
    static QString presetMissingMessage(ShelfFavoriteToolKind tool);

    static bool isFavoriteToolEnabled(ShelfFavoriteToolKind tool);
    static bool favoritePresetExists(const ShelfFavoriteAction& favorite);
    static bool isFavoriteOutputReady(const ShelfFavoriteAction& favorite);
    static bool isFavoriteRunnable(const ShelfFavoriteAction& favorite);
    static bool favoriteUsesOutputFolder(const ShelfFavoriteAction& favorite);
    static QString favoriteDisplayName(const ShelfFavoriteAction& favorite);
    static QString favoriteRunTitle(const ShelfFavoriteAction& favorite);
    // The button's help: the run title and where the output goes.
    static QString favoriteHelpText(const ShelfFavoriteAction& favorite);

    // The first preset of `presets` whose id is `id`: how a favourite finds its preset.
    template <typename Preset>
    static std::optional<Preset> findPreset(const QList<Preset>& presets, const QUuid& id) {
        const auto it =
            std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.id == id; });
        return it == presets.end() ? std::nullopt : std::optional<Preset>(*it);
    }

    // A run-order position as its badge shows it: the number below 10, else "9+".
    static QString positionBadgeText(int position);
};
