#pragma once

#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFavoriteEnums.h"
#include "settings/AppTheme.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class FavoriteButton;
class FavoriteRunner;
class QScrollArea;
class QToolButton;
class ShelfSelection;

// The row of a shelf's favourites above its files: the star menu, a sideways strip with one button per
// runnable favourite, and "Select All" / "Deselect All". It follows the shelf, the selection, the tool
// switches, the theme, the preset lists and the window's runs; only a change of what the buttons are
// makes new buttons, every other change restyles the ones there are.
class FavoritesBar final : public QWidget {
    Q_OBJECT
public:
    FavoritesBar(const QUuid& shelfID, FavoriteRunner& runner, ShelfSelection& selection,
                 QWidget* parent = nullptr);

    QList<FavoriteButton*> buttons() const { return m_buttons; }
    // The select-all control: clears the selection when every file is selected, else adds every file.
    void toggleSelectAllFiles(bool allSelected);
    bool allFilesSelected() const { return m_allSelected; }

    // Whether the shelf has files; without them the bar is hidden. Recomputed at every change.
    bool hasFiles() const { return m_hasFiles; }
    // Draws its symbols again for the pixel ratio of the screen its window is on now.
    void followPixelRatio();

Q_SIGNALS:
    // Shown or hidden with the shelf's files, or its height changed.
    void shapeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Look {
        QList<ShelfFavoriteAction> runnable;
        ShelfFavoriteButtonDisplayMode displayMode = ShelfFavoriteButtonDisplayMode::iconAndName;
        AppTheme theme = AppTheme::system;
        bool dark = false;
    };

    void refresh();
    void rebuildButtons(const Look& look);
    // Whether a button's size changed.
    bool applyButtonStates(const Look& look);
    void applyTint(const Look& look, bool hasFavorites);
    void shakeButton(const QUuid& favoriteID);
    void layoutStrip();
    void fitHeight();

    const QUuid m_shelfID;
    FavoriteRunner& m_runner;
    ShelfSelection& m_selection;

    QToolButton* m_star;
    QScrollArea* m_strip;
    QWidget* m_stripContent;
    QWidget* m_spacer;
    QToolButton* m_selectAll;
    QList<FavoriteButton*> m_buttons;

    std::optional<Look> m_builtLook;
    bool m_hasFiles = false;
    bool m_allSelected = false;
    bool m_starFilled = false;
    qreal m_starRatio = 0;
};
