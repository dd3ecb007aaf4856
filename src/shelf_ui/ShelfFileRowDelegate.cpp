/*
 * Lays out a file row and paints it from the model's data, held together by one set of rectangle
 * helpers. These build on each other from the right edge: the Remove button is placed first, Quick
 * Look from it, and the hovered name column ends before Quick Look. The colours, fonts and metrics
 * are members that setLook replaces, while the view supplies the model, the viewport width and a
 * hover amount from 0 to 1 that paint uses for fading.
 */
#include "shelf_ui/ShelfFileRowDelegate.h"

#include "platform/SystemColors.h"
#include "shelf_ui/FileIconCache.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Multiplied by the device pixel ratio for the thumbnail request, so a ratio of 1.5 asks for 84
// pixels. It doesn't follow the row's icon size.
constexpr int thumbnailPoints = 56;
}

// The system theme and compact size are starting values that hold until setLook is called.
ShelfFileRowDelegate::ShelfFileRowDelegate(ShelfFileListView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_look(ShelfFileItemLook::forTheme(AppTheme::system))
    , m_metrics(ShelfFileRowMetrics::forSize(ShelfSize::compact)) {
}

// Stores the values only. Row height comes from the metrics, so the caller has to trigger the new
// layout and repaint.
void ShelfFileRowDelegate::setLook(const ShelfFileItemLook& look, const ShelfFileRowMetrics& metrics) {
    m_look = look;
    m_metrics = metrics;
}

QSize ShelfFileRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int width = m_view->viewport()->width() - ShelfFileListView::listRowGap;
    // The lower bound keeps the width positive when the viewport is no wider than the gap.
    return {std::max(1, width), m_metrics.rowHeight()};
}

QRect ShelfFileRowDelegate::iconRect(const QRect& rect) const {
    const int edge = m_metrics.iconSize;
    return {rect.left() + m_metrics.horizontalInset, rect.top() + (rect.height() - edge) / 2, edge, edge};
}

QRect ShelfFileRowDelegate::removeRect(const QRect& rect) const {
    const int edge = ShelfFileRowMetrics::buttonSize;
    // QRect::right() is the last pixel inside, hence the added 1. A row 300 wide from 0, with an
    // inset of 8 and a button of 20, puts the button at 272.
    return {rect.right() + 1 - m_metrics.horizontalInset - edge, rect.top() + (rect.height() - edge) / 2,
            edge, edge};
}

QRect ShelfFileRowDelegate::quickLookRect(const QRect& rect) const {
    return removeRect(rect).translated(-(ShelfFileRowMetrics::buttonSize + m_metrics.spacing), 0);
}

QRect ShelfFileRowDelegate::nameColumnRect(const QRect& rect, bool hovering) const {
    const int left = iconRect(rect).right() + 1 + m_metrics.spacing;
    // Hovering is a plain yes or no here, so the column narrows at once while the buttons fade in.
    const int right = hovering ? quickLookRect(rect).left() - m_metrics.spacing
                               : rect.right() + 1 - m_metrics.horizontalInset;
    return {left, rect.top(), std::max(0, right - left), rect.height()};
}

QString ShelfFileRowDelegate::elidedName(const QString& name, int width) const {
    // Measures with the same font that paint draws the name in; otherwise the shortened name might
    // not fit.
    return QFontMetrics(m_look.font(m_metrics.nameFontSize)).elidedText(name, Qt::ElideMiddle, width);
}

void ShelfFileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    ShelfFileListModel* model = m_view->fileModel();
    const int row = index.row();
    const ShelfFile& file = model->files().at(row);
    const QRect rect = option.rect;
    const bool selected = index.data(ShelfFileListModel::SelectedRole).toBool();
    const bool missing = model->isMissing(row);
    const qreal radius = m_look.isRetro() ? 0 : 6;
    const qreal ratio = painter->device()->devicePixelRatioF();

    // Saved before prepareItemPainter, so the final restore also undoes what that call changes.
    painter->save();
    const double hover = m_view->prepareItemPainter(*painter, rect, file.id, row);
    const bool hovering = hover > 0;
    // Selection wins over hover, so a selected row keeps its tint under the pointer.
    const QColor background = selected   ? ShelfFileItemLook::withOpacity(m_look.accent, 0.1)
                              : hovering ? ShelfFileItemLook::withOpacity(m_look.label, 0.06 * hover)
                                         : QColor(Qt::transparent);
    ShelfFileItemLook::fillRounded(*painter, rect, radius, background);

    // The icon block, bottom to top: picture, selection square with its check, missing mark.
    const QRect icon = iconRect(rect);
    QPixmap picture = model->thumbnailAt(row, qRound(thumbnailPoints * ratio), true);
    if (picture.isNull())
        picture = FileIconCache::pixmap(model->mimeNameAt(row), icon.width(), ratio);
    // setOpacity replaces the current value, so later steps multiply by this one to keep the
    // item's own fade: at 0.5, a missing file's picture gets 0.175.
    const qreal opacity = painter->opacity();
    painter->setOpacity(opacity * (missing ? 0.35 : 1.0));
    ShelfFileItemLook::drawIcon(*painter, icon, radius, picture);
    painter->setOpacity(opacity);
    if (selected) {
        ShelfFileItemLook::fillRounded(*painter, icon, radius,
                                       ShelfFileItemLook::withOpacity(m_look.accent, 0.4));
        const qreal check = 0.45 * icon.width() + 2;
        ShelfFileItemLook::drawSymbol(
            *painter, QStringLiteral("checkmark"),
            QRectF(QPointF(icon.center()) - QPointF(check, check) / 2 + QPointF(0.5, 0.5),
                   QSizeF(check, check)),
            Qt::white);
    }
    if (missing) {
        const qreal mark = 0.55 * icon.width() + 2;
        ShelfFileItemLook::drawSymbol(
            *painter, QStringLiteral("exclamationmark.triangle.fill"),
            QRectF(QPointF(icon.center()) - QPointF(mark, mark) / 2 + QPointF(0.5, 0.5), QSizeF(mark, mark)),
            SystemColors::orange(false));
    }

    // The name column, with the size below the name while hovered.
    const QRect column = nameColumnRect(rect, hovering);
    const QFont nameFont = m_look.font(m_metrics.nameFontSize);
    const QFontMetrics nameMetrics(nameFont);
    const QString sizeText = hovering ? model->sizeTextAt(row) : QString();
    const QFont sizeFont = m_look.monospacedFont(ShelfFileRowMetrics::sizeFontSize);
    const QFontMetrics sizeMetrics(sizeFont);
    // The name and size are centred as one block. In a row 44 high, a 16 high name starts at 14
    // alone, but at 7 with a 12 high size below it.
    const int columnHeight = nameMetrics.height() + (sizeText.isEmpty() ? 0 : 1 + sizeMetrics.height());
    int y = rect.top() + (rect.height() - columnHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(selected ? m_look.accent : m_look.name);
    painter->drawText(QRect(column.left(), y, column.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elidedName(ShelfFileListModel::displayName(file), column.width()));
    if (!sizeText.isEmpty()) {
        painter->setOpacity(opacity * hover);
        y += nameMetrics.height() + 1;
        painter->setFont(sizeFont);
        painter->setPen(m_look.sizeText);
        painter->drawText(QRect(column.left(), y, column.width(), sizeMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sizeMetrics.elidedText(sizeText, Qt::ElideRight, column.width()));
    }

    if (hovering) {
        // Set again because the size block above is skipped when there is no size text.
        painter->setOpacity(opacity * hover);
        ShelfFileItemLook::drawSymbol(*painter, QStringLiteral("eye"), quickLookRect(rect), m_look.symbol);
        ShelfFileItemLook::drawSymbol(*painter, QStringLiteral("xmark.circle.fill"), removeRect(rect),
                                      m_look.symbol);
    }
    painter->restore();
}
