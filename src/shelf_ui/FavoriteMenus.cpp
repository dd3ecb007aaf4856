/*
 * Fills the star menu, which pins presets, sets the button look and unpins, and adds the editing
 * items to a single button's menu. Items are built from the presets and favourites as they stand
 * at that moment and do not follow later changes. Their actions capture ids and copies, never the
 * manager; once triggered, they go through withPinning, which looks the manager up again and makes
 * a FavoritePinning for that one call.
 */
#include "shelf_ui/FavoriteMenus.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoritePinning.h"
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/LabelText.h"
#include "platform_ui/SymbolImage.h"

#include <QMenu>

namespace {

// Runs `operation` on the shelf's favourites when the manager is still there.
template <typename Operation> void withPinning(const QUuid& shelfID, Operation operation) {
    // Asked for at the click and not when the menu is built, as the manager may go away in
    // between; the click then does nothing.
    if (ShelfManager* manager = ShelfManager::shared()) {
        // Lives on the stack for this call only, so an operation must not keep the reference it
        // receives.
        FavoritePinning pinning(*manager, shelfID);
        operation(pinning);
    }
}

// Preset is deduced from both the list and the pin method, so pairing the presets of one tool with
// the method of another does not compile.
template <typename Preset>
void addPinMenu(QMenu& menu, const QUuid& shelfID, ShelfFavoriteToolKind tool, const QString& title,
                const QString& objectName, const QString& emptyText, const QList<Preset>& presets,
                void (FavoritePinning::*pin)(const Preset&)) {
    // A tool that is switched off gets no submenu at all, while one without presets still gets its
    // submenu, holding a single disabled line.
    if (!FavoriteNames::isFavoriteToolEnabled(tool))
        return;
    QMenu* submenu = menu.addMenu(title);
    submenu->setObjectName(objectName);
    if (presets.isEmpty()) {
        submenu->addAction(emptyText)->setEnabled(false);
        return;
    }
    const QIcon symbol = SymbolImage::icon(FavoriteNames::toolSymbol(tool));
    for (const Preset& preset : presets) {
        // Menu text treats an ampersand as a shortcut mark, so preset names are escaped while the
        // fixed titles are not.
        QAction* action = submenu->addAction(symbol, LabelText::escaped(preset.name));
        // The preset is copied into the lambda, since the list it comes from need not outlive this
        // call. A click therefore pins the preset as it was when the menu was filled.
        QObject::connect(action, &QAction::triggered, action, [shelfID, preset, pin] {
            withPinning(shelfID, [&](FavoritePinning& pinning) { (pinning.*pin)(preset); });
        });
    }
}

} // namespace

namespace FavoriteMenus {

void fillStarMenu(QMenu& menu, const QUuid& shelfID) {
    // A name the caller has already given the menu is kept.
    if (menu.objectName().isEmpty())
        menu.setObjectName(QStringLiteral("favoritesStarMenu"));
    const PresetStore& store = PresetStore::shared();
    addPinMenu(menu, shelfID, ShelfFavoriteToolKind::archive, QStringLiteral("Pin Zip Favorite"),
               QStringLiteral("pinZipPresetMenu"), QStringLiteral("No zip presets yet"),
               store.archivePresets(), &FavoritePinning::pinArchivePreset);
    addPinMenu(menu, shelfID, ShelfFavoriteToolKind::rename, QStringLiteral("Pin Rename Favorite"),
               QStringLiteral("pinRenamePresetMenu"), QStringLiteral("No rename presets yet"),
               store.renamePresets(), &FavoritePinning::pinRenamePreset);
    addPinMenu(menu, shelfID, ShelfFavoriteToolKind::convert, QStringLiteral("Pin Convert Favorite"),
               QStringLiteral("pinConvertPresetMenu"), QStringLiteral("No conversion presets yet"),
               store.conversionPresets(), &FavoritePinning::pinConvertPreset);
    addPinMenu(menu, shelfID, ShelfFavoriteToolKind::flatten, QStringLiteral("Pin Flatten Favorite"),
               QStringLiteral("pinFlattenPresetMenu"), QStringLiteral("No flatten presets yet"),
               store.flattenPresets(), &FavoritePinning::pinFlattenPreset);

    const ShelfManager* manager = ShelfManager::shared();
    const std::optional<Shelf> shelf = manager ? manager->shelf(shelfID) : std::nullopt;
    // With no shelf or no favourites there is nothing to style or unpin, so the menu ends after
    // the pin submenus, without a stray separator.
    if (!shelf || shelf->favorites.isEmpty())
        return;
    menu.addSeparator();

    QMenu* appearance = menu.addMenu(QStringLiteral("Button Appearance"));
    appearance->setObjectName(QStringLiteral("favoriteDisplayModeMenu"));
    using Mode = ShelfFavoriteButtonDisplayMode;
    const QList<std::pair<Mode, QString>> modes = {{Mode::iconAndName, QStringLiteral("Icon + Name")},
                                                   {Mode::iconOnly, QStringLiteral("Icon Only")},
                                                   {Mode::nameOnly, QStringLiteral("Name Only")}};
    for (const auto& entry : modes) {
        // Copied to a local for the lambda to capture by value, because the list of modes is gone
        // by the time of a click.
        const Mode mode = entry.first;
        const QString& title = entry.second;
        // The present mode is marked by its icon alone; the actions are not checkable.
        const bool current = shelf->favoriteButtonDisplayMode == mode;
        QAction* action = appearance->addAction(
            SymbolImage::icon(current ? QStringLiteral("checkmark") : QStringLiteral("circle")), title);
        QObject::connect(action, &QAction::triggered, action, [shelfID, mode] {
            withPinning(shelfID,
                        [&](FavoritePinning& pinning) { pinning.setFavoriteButtonDisplayMode(mode); });
        });
    }

    QMenu* unpin = menu.addMenu(QStringLiteral("Unpin Favorite"));
    unpin->setObjectName(QStringLiteral("unpinFavoriteMenu"));
    for (const ShelfFavoriteAction& favorite : shelf->favorites) {
        // A favourite whose preset no longer exists stays in the list under a warning symbol, so
        // it can still be unpinned.
        const QString symbol = FavoriteNames::favoritePresetExists(favorite)
                                   ? QStringLiteral("star.slash")
                                   : QStringLiteral("exclamationmark.triangle");
        QAction* action = unpin->addAction(
            SymbolImage::icon(symbol), LabelText::escaped(FavoritePinning::pinnedFavoriteTitle(favorite)));
        // The id is all that unpinning needs, so the rest of the favourite is not copied.
        QObject::connect(action, &QAction::triggered, action, [shelfID, id = favorite.id] {
            withPinning(shelfID, [&](FavoritePinning& pinning) { pinning.unpinFavorite(id); });
        });
    }
}

// Appends to whatever the menu already holds, so the caller's own items, such as Run, must be
// added first to stand on top.
void addButtonEditingItems(QMenu& menu, const QUuid& shelfID, const ShelfFavoriteAction& favorite) {
    QAction* label = menu.addAction(QStringLiteral("Rename Label\u2026"));
    // Holds a copy of the favourite, so the action does not depend on the caller's object staying
    // alive.
    QObject::connect(label, &QAction::triggered, label, [shelfID, favorite] {
        withPinning(shelfID, [&](FavoritePinning& pinning) { pinning.editFavoriteLabel(favorite); });
    });
    if (FavoriteNames::favoriteUsesOutputFolder(favorite)) {
        QMenu* output = menu.addMenu(QStringLiteral("Output Folder"));
        output->setObjectName(QStringLiteral("favoriteOutputFolderMenu"));
        QAction* saved = output->addAction(QStringLiteral("Choose Saved Folder\u2026"));
        QObject::connect(saved, &QAction::triggered, saved, [shelfID, favorite] {
            withPinning(shelfID,
                        [&](FavoritePinning& pinning) { pinning.chooseFavoriteSavedFolder(favorite); });
        });
        QAction* ask = output->addAction(QStringLiteral("Ask Each Time"));
        QObject::connect(ask, &QAction::triggered, ask, [shelfID, favorite] {
            withPinning(shelfID, [&](FavoritePinning& pinning) { pinning.setFavoriteAskEachTime(favorite); });
        });
    }
    // Sets Unpin apart from the editing items above it.
    menu.addSeparator();
    QAction* unpin = menu.addAction(QStringLiteral("Unpin Favorite"));
    unpin->setObjectName(QStringLiteral("destructive"));
    QObject::connect(unpin, &QAction::triggered, unpin, [shelfID, id = favorite.id] {
        withPinning(shelfID, [&](FavoritePinning& pinning) { pinning.unpinFavorite(id); });
    });
}

} // namespace FavoriteMenus
