#pragma once

#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFile.h"
#include "shelf_ui/ShelfToolLauncher.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class FavoriteRunner;
struct Shelf;
class FavoritesBar;
class QMenu;
class ShelfFileActions;
class ShelfFileListModel;
class ShelfFileListView;
class ShelfSelection;

// The files of one shelf window, as a list or a grid by the layout setting, in an area whose height
// follows its content up to the layout's limit; and the window's click selection with the actions
// that read and change it.
class ShelfFileArea final : public QWidget {
    Q_OBJECT
public:
    // Limits of the scrolling area, and the file counts above which it shows its indicator.
    static constexpr int compactListMaxHeight = 150;
    static constexpr int largeListMaxHeight = 210;
    static constexpr int gridMaxHeight = 252;
    // What the files keep at least under an open customizer.
    static constexpr int minimumFilesHeight = 40;
    static constexpr int listIndicatorThreshold = 5;
    static constexpr int gridIndicatorThreshold = 9;
    // The favourites row's inset above the bar.
    static constexpr int favoritesRowTopInset = 4;

    explicit ShelfFileArea(const QUuid& shelfID, QWidget* parent = nullptr);

    ShelfSelection* selection() const { return m_selection; }
    ShelfFileActions* actions() const { return m_actions; }
    ShelfToolLauncher& launcher() { return m_launcher; }
    ShelfFileListView* fileView();
    ShelfFileListModel* fileModel() const { return m_model; }
    // Puts the favourites row, run by `runner`, above the files.
    void showFavoritesBar(FavoriteRunner& runner);
    // The same, made only once the shelf has files or favourites: until then the row would be hidden.
    void showFavoritesBarWhenNeeded(FavoriteRunner& runner);
    FavoritesBar* favoritesBar() const { return m_favoritesBar; }
    // The shelf's files as they are now; none when the shelf has gone.
    QList<ShelfFile> shelfFiles() const;

    // --- Selection ---
    bool isFileSelected(const QUuid& id) const;
    // A click on a file; `shiftHeld` adds the range from the last clicked file.
    void handleFileTapForShelf(const QUuid& id, bool shiftHeld);
    std::optional<QList<ShelfFile>> multiDragFiles() const;
    void selectAllFiles();
    // Quick Look on the selected files, starting at the last clicked one; or closes it when it shows.
    void quickLookSelection();

    // --- Removal ---
    // The Remove button: a copy the shelf owns is deleted, the reference leaves and the list is saved.
    void removeOneFile(const ShelfFile& file);
    // A move out took this file alone.
    void removeDraggedFile(const ShelfFile& file);
    // A move out took these files.
    void removeFilesFromShelf(const QList<ShelfFile>& files);

    // --- The file menu ---
    // The menu of a secondary click on `file`; the caller owns it.
    QMenu* fileContextMenu(const ShelfFile& file);
    // Opens that menu at `globalPos`.
    void showFileContextMenu(const ShelfFile& file, const QPoint& globalPos);

    static bool favoritePresetExists(const ShelfFavoriteAction& favorite);

    QSize sizeHint() const override;
    // The favourites and a little of the files: the rest scrolls while the customizer takes the room.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void makeFavoritesBarIfNeeded(const Shelf& shelf);
    void placeChildren();
    int favoritesRowHeight() const;
    void applySettings();
    void applyIndicatorPolicy();
    void removeFilesByIDs(const QSet<QUuid>& ids);

    const QUuid m_shelfID;
    ShelfSelection* m_selection;
    ShelfFileActions* m_actions;
    ShelfToolLauncher m_launcher;
    ShelfFileListModel* m_model;
    ShelfFileListView* m_view = nullptr;
    QWidget* m_favoritesRow = nullptr;
    FavoritesBar* m_favoritesBar = nullptr;
    QPointer<FavoriteRunner> m_favoritesRunner;
    bool m_makingFavoritesBar = false;
    bool m_shownBefore = false;
};
