#pragma once

#include "model/ShelfFile.h"
#include "settings/SettingEnums.h"

#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class ShelfFileListModel;
class ShelfItemAnimations;
class ShelfFileRowDelegate;
class GridFileCellDelegate;

// A shelf's files as a list of rows or a grid of tiles: one painted view over the model, never a
// widget per file. It takes the rows' and tiles' clicks, hover, double clicks and their two buttons,
// and starts a drag out once a press on a file has moved more than 4 points.
class ShelfFileListView final : public QListView {
    Q_OBJECT
public:
    // What the view asks of the shelf window it sits in.
    struct Host {
        std::function<void(const QUuid& id, bool shiftHeld)> onTap;
        std::function<void(const ShelfFile& file)> onRemove;
        std::function<void(const ShelfFile& file)> onQuickLook;
        // A move took only this file.
        std::function<void(const ShelfFile& file)> onDraggedMoveOut;
        // A move took these files, two or more.
        std::function<void(const QList<ShelfFile>& files)> onMultiDragComplete;
        std::function<bool(const QUuid& id)> isSelected;
        std::function<std::optional<QList<ShelfFile>>()> multiDragFiles;
        // A secondary click on a file.
        std::function<void(const ShelfFile& file, const QPoint& globalPos)> onContextMenu;
    };
    // Parts of a row or tile that a press can land on.
    enum class Part { none, body, toggle, quickLook, remove };

    static constexpr qreal dragThreshold = 4.0;
    static constexpr int listPadding = 6;
    static constexpr int listRowGap = 2;
    static constexpr int gridPadding = 8;
    static constexpr int gridSpacing = 8;
    static constexpr int gridColumns = 3;
    static constexpr int scrollBarWidth = 6;

    ShelfFileListView(ShelfFileListModel* model, Host host, QWidget* parent = nullptr);

    ShelfLayout shelfLayout() const { return m_layout; }
    void setShelfLayout(ShelfLayout layout);
    // The shelf size or the theme changed.
    void restyle();

    ShelfFileListModel* fileModel() const { return m_model; }
    int hoveredRow() const { return m_hoveredRow; }
    // The height all rows or tiles take, padding included.
    int contentHeight() const;
    // Which part of which file lies under a point of the viewport.
    std::pair<int, Part> hitTest(QPoint viewportPos) const;
    // The files a drag from this row carries: the selection when the row is part of one of two or
    // more files, else the row's file alone.
    QList<ShelfFile> dragFilesForRow(int row) const;
    // The tile cell's size in the grid.
    QSize gridCellSize() const;
    ShelfItemAnimations* itemAnimations() const { return m_animations; }
    // A removed file still shown while it leaves.
    bool isLeaving(const QUuid& id) const { return m_leaving.contains(id); }
    // Sets up `painter` for the moving parts of a row or tile: its coming in, its fade while dragged;
    // returns how far its hover look shows (0 to 1).
    double prepareItemPainter(QPainter& painter, const QRect& rect, const QUuid& id, int row) const;
    // Marks a file as being dragged out, or no longer, with its fade.
    void setDragging(const QUuid& id, bool dragging);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;

private:
    void relayout();
    void setHoveredRow(int row);
    void updateRow(int row);
    void dragRow(int row);
    std::optional<ShelfFile> fileAt(int row) const;
    void pictureLeavingRows(int first, int last);

    ShelfFileListModel* m_model;
    Host m_host;
    ShelfLayout m_layout = ShelfLayout::list;
    ShelfFileRowDelegate* m_rowDelegate;
    GridFileCellDelegate* m_cellDelegate;
    int m_hoveredRow = -1;
    bool m_pushedCursor = false;
    // The press that may become a click or a drag.
    struct Press {
        int row = -1;
        Part part = Part::none;
        QPoint pos;
    };
    Press m_press;
    bool m_dragActive = false;
    ShelfItemAnimations* m_animations;
    // Pictures of removed rows or tiles, shown while they leave.
    struct Leaving {
        QPixmap picture;
        QRect rect;
        bool tile;
    };
    QHash<QUuid, Leaving> m_leaving;
};
