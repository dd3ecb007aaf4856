#pragma once

#include "shelf_ui/ShelfFileItemLook.h"

#include <QStyledItemDelegate>

class ShelfFileListView;

// Draws one list row: icon or thumbnail, the name truncated in the middle, and while the pointer is
// over it the size and the Quick Look and Remove buttons; selection, hover, missing and dragging looks.
class ShelfFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ShelfFileRowDelegate(ShelfFileListView* view);

    void setLook(const ShelfFileItemLook& look, const ShelfFileRowMetrics& metrics);
    const ShelfFileRowMetrics& metrics() const { return m_metrics; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The parts of a row drawn in `rect`.
    QRect iconRect(const QRect& rect) const;
    QRect removeRect(const QRect& rect) const;
    QRect quickLookRect(const QRect& rect) const;
    // Where the name column may draw; narrower while the buttons show.
    QRect nameColumnRect(const QRect& rect, bool hovering) const;
    // The name as drawn, at most `width` wide.
    QString elidedName(const QString& name, int width) const;

private:
    ShelfFileListView* m_view;
    ShelfFileItemLook m_look;
    ShelfFileRowMetrics m_metrics;
};
