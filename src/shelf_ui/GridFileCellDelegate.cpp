#include "shelf_ui/GridFileCellDelegate.h"

#include "shelf_ui/FileIconCache.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {
constexpr int thumbnailPoints = 80;
constexpr int nameSpacing = 4;
} // namespace

GridFileCellDelegate::GridFileCellDelegate(ShelfFileListView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_look(ShelfFileItemLook::forTheme(AppTheme::system)) {
}

void GridFileCellDelegate::setLook(const ShelfFileItemLook& look) {
    m_look = look;
}

int GridFileCellDelegate::tileHeight() const {
    return inset + iconSize + nameSpacing + 2 * QFontMetrics(m_look.font(nameFontSize)).height() + inset;
}

QSize GridFileCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_view->gridCellSize();
}

QRect GridFileCellDelegate::tileRect(const QRect& cell) const {
    // Neighbouring tiles never overlap, even where the columns are narrower than a tile.
    const int width = std::min(contentWidth + 2 * inset, cell.width());
    return {cell.left() + (cell.width() - width) / 2, cell.top(), width, tileHeight()};
}

QRect GridFileCellDelegate::iconRect(const QRect& cell) const {
    const QRect tile = tileRect(cell);
    return {tile.center().x() + 1 - iconSize / 2, tile.top() + inset, iconSize, iconSize};
}

QRect GridFileCellDelegate::removeRect(const QRect& cell) const {
    const QRect icon = iconRect(cell);
    return {icon.right() + 1 - removeSize + 3, icon.top() - 3, removeSize, removeSize};
}

QStringList GridFileCellDelegate::nameLines(const QString& name) const {
    const QFont font = m_look.font(nameFontSize);
    const QFontMetrics metrics(font);
    QTextLayout layout(name, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(contentWidth);
        if (lines.size() == 1) {
            lines << metrics.elidedText(name.mid(line.textStart()), Qt::ElideRight, contentWidth);
            break;
        }
        lines << name.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void GridFileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    ShelfFileListModel* model = m_view->fileModel();
    const int row = index.row();
    const ShelfFile& file = model->files().at(row);
    const bool selected = index.data(ShelfFileListModel::SelectedRole).toBool();
    const bool retro = m_look.isRetro();
    const qreal ratio = painter->device()->devicePixelRatioF();

    painter->save();
    const QRect tile = tileRect(option.rect);
    const double hover = m_view->prepareItemPainter(*painter, tile, file.id, row);
    const bool hovering = hover > 0;
    const qreal opacity = painter->opacity();
    const QColor background = selected   ? ShelfFileItemLook::withOpacity(m_look.accent, 0.1)
                              : hovering ? ShelfFileItemLook::withOpacity(m_look.label, 0.05 * hover)
                                         : QColor(Qt::transparent);
    ShelfFileItemLook::fillRounded(*painter, tile, retro ? 0 : 8, background);

    const QRect icon = iconRect(option.rect);
    const qreal iconRadius = retro ? 0 : 6;
    QPixmap picture = model->thumbnailAt(row, qRound(thumbnailPoints * ratio), false);
    if (picture.isNull())
        picture = FileIconCache::pixmap(model->mimeNameAt(row), iconSize, ratio);
    ShelfFileItemLook::drawIcon(*painter, icon, iconRadius, picture);
    if (selected) {
        painter->setPen(QPen(m_look.accent, 2));
        painter->setBrush(Qt::NoBrush);
        const QRectF outline = QRectF(icon).adjusted(1, 1, -1, -1);
        if (retro)
            painter->drawRect(outline);
        else
            painter->drawRoundedRect(outline, iconRadius, iconRadius);
        const QRectF badge(icon.right() + 1 - badgeSize, icon.top(), badgeSize, badgeSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(badge);
        ShelfFileItemLook::drawSymbol(*painter, QStringLiteral("checkmark.circle.fill"), badge,
                                      m_look.accent);
    } else if (hovering) {
        painter->setOpacity(opacity * hover);
        const QRectF button = removeRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_look.dark ? QColor(60, 60, 64, 220) : QColor(246, 246, 248, 220));
        painter->drawEllipse(button);
        ShelfFileItemLook::drawSymbol(*painter, QStringLiteral("xmark.circle.fill"), button, m_look.symbol);
    }

    painter->setOpacity(opacity);
    const QFont font = m_look.font(nameFontSize);
    const int lineHeight = QFontMetrics(font).height();
    painter->setFont(font);
    painter->setPen(selected ? m_look.accent : m_look.name);
    int y = icon.bottom() + 1 + nameSpacing;
    const int left = tile.center().x() + 1 - contentWidth / 2;
    for (const QString& line : nameLines(ShelfFileListModel::displayName(file))) {
        painter->drawText(QRect(left, y, contentWidth, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                          line);
        y += lineHeight;
    }
    painter->restore();
}
