#pragma once

#include "shelf_ui/ShelfFileItemLook.h"

#include <QStringList>
#include <QStyledItemDelegate>

class ShelfFileListView;

// Draws one grid tile: a 40-point icon or thumbnail over the name on at most two centred lines;
// selection outline and badge, hover fill and the Remove button of an unselected tile.
class GridFileCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int iconSize = 40;
    static constexpr int contentWidth = 70;
    static constexpr int inset = 4;
    static constexpr int nameFontSize = 10;
    static constexpr int badgeSize = 12;
    static constexpr int removeSize = 16;

    explicit GridFileCellDelegate(ShelfFileListView* view);

    void setLook(const ShelfFileItemLook& look);
    // The tile's height: insets, icon, spacing and two lines of name.
    int tileHeight() const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Within a grid cell at `cell`.
    QRect tileRect(const QRect& cell) const;
    QRect iconRect(const QRect& cell) const;
    QRect removeRect(const QRect& cell) const;
    // The name broken into at most two lines between words, the second truncated before its extension.
    QStringList nameLines(const QString& name) const;

private:
    ShelfFileListView* m_view;
    ShelfFileItemLook m_look;
};
