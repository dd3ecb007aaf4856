/*
 * Shows the model's rows as a fixed-height, read-only list without headers and reports which name
 * cell the pointer is over. The table's own entered signal leads to enterCell(), which closes the
 * previous hover before it opens the next; viewportEvent() covers the ways out that enter no other
 * cell. m_inside links the two signals, so an exit repeats the key and text of its entry. A
 * delegate paints the tint and the inset names.
 */
#include "tools_ui/rename/RenamePreviewTable.h"

#include "tools_ui/rename/RenamePreviewModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// Names keep clear of their cell's edges; the hover tint still fills the whole cell.
class NameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The arrow cell gets neither inset nor tint: its column is 22 pixels wide, and an inset
        // of 6 on both sides would leave 10.
        if (index.column() == RenamePreviewModel::arrowColumn)
            return QStyledItemDelegate::paint(painter, option, index);
        // The tint is filled over the full cell first, because the base class below sees the
        // narrowed rectangle: a cell 100 pixels wide is tinted over 100, while its name gets 88.
        const QVariant tint = index.data(Qt::BackgroundRole);
        if (tint.canConvert<QColor>())
            painter->fillRect(option.rect, tint.value<QColor>());
        QStyleOptionViewItem inset = option;
        inset.rect.adjust(RenamePreviewTable::nameInset, 0, -RenamePreviewTable::nameInset, 0);
        QStyledItemDelegate::paint(painter, inset, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base paint() calls this too. With the brush left in, the tint would be drawn a
        // second time inside the inset and show darker there if it is translucent.
        option->backgroundBrush = Qt::NoBrush;
    }
};
} // namespace

RenamePreviewTable::RenamePreviewTable(RenamePreviewModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("previewTable"));
    setAccessibleName(QStringLiteral("Preview"));
    // Must come before the resize modes below: they are set for single columns, which the header
    // has once it knows the model.
    setModel(model);
    // The view does not own its delegate; the parent given here deletes it.
    setItemDelegate(new NameDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed row heights keep a list of any length as cheap to lay out as a short one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(25);
    // Set before the arrow column is sized, since the style's own minimum could be wider than 22.
    horizontalHeader()->setMinimumSectionSize(22);
    horizontalHeader()->setSectionResizeMode(RenamePreviewModel::originalColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(RenamePreviewModel::arrowColumn, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(RenamePreviewModel::renamedColumn, QHeaderView::Stretch);
    horizontalHeader()->resizeSection(RenamePreviewModel::arrowColumn, 22);
    setCornerButtonEnabled(false);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, entered would come only while a mouse button is held.
    setMouseTracking(true);
    setFixedHeight(previewHeight);
    connect(this, &QTableView::entered, this, &RenamePreviewTable::enterCell);
}

void RenamePreviewTable::enterCell(const QModelIndex& index) {
    leaveCell();
    if (!index.isValid() || index.column() == RenamePreviewModel::arrowColumn)
        return;
    // Row numbers index the model's file list directly.
    const QString key = RenamePreviewModel::currentName(m_model->files().at(index.row()));
    const bool renamed = index.column() == RenamePreviewModel::renamedColumn;
    const QString text = renamed ? m_model->newName(index.row()) : key;
    // The text is kept as it was on entry: the new name may change while the pointer rests here,
    // and the exit must still match the entry.
    m_inside = std::make_pair(key, text);
    Q_EMIT hoverEntered(key, text, renamed ? QStringLiteral("Renamed") : QStringLiteral("Original"));
}

// m_inside is emptied before the signal goes out, so a second call without a new entry emits
// nothing.
void RenamePreviewTable::leaveCell() {
    if (const auto inside = std::exchange(m_inside, std::nullopt))
        Q_EMIT hoverExited(inside->first, inside->second);
}

bool RenamePreviewTable::viewportEvent(QEvent* event) {
    // The entered signal comes for valid cells alone, so leaving the viewport, or moving to the
    // blank space below the last row, has to be noticed here.
    if (event->type() == QEvent::Leave)
        leaveCell();
    else if (event->type() == QEvent::MouseMove &&
             !indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
        leaveCell();
    return QTableView::viewportEvent(event);
}
