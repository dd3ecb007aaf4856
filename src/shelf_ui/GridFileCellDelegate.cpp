/*
 * Places and paints the tiles of the grid and splits file names into lines. The geometry hangs
 * together: tileRect() centres the tile in its cell, iconRect() starts from the tile and
 * removeRect() from the icon, so moving the tile moves the rest. paint() takes the file, its
 * selection and its picture from the view's model and the hover strength from the view, then sets
 * the lines from nameLines() under the icon. Font-dependent sizes follow the look last given to
 * setLook().
 */
#include "shelf_ui/GridFileCellDelegate.h"

#include "shelf_ui/FileIconCache.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
// Twice the edge of the 40-point icon. paint() multiplies it by the pixel ratio, so at ratio 2 it
// asks for a thumbnail of 160 pixels.
constexpr int thumbnailPoints = 80;
constexpr int nameSpacing = 4;
} // namespace

GridFileCellDelegate::GridFileCellDelegate(ShelfFileListView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_look(ShelfFileItemLook::forTheme(AppTheme::system)) {
}

// Stores the look and no more: tileHeight(), nameLines() and paint() use it at their next call,
// and nothing is repainted from here.
void GridFileCellDelegate::setLook(const ShelfFileItemLook& look) {
    m_look = look;
}

// Room for two lines is counted even when a name needs one, so the height does not depend on the
// file: with a line height of 12 it is 4 + 40 + 4 + 24 + 4 = 76.
int GridFileCellDelegate::tileHeight() const {
    return inset + iconSize + nameSpacing + 2 * QFontMetrics(m_look.font(nameFontSize)).height() + inset;
}

QSize GridFileCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_view->gridCellSize();
}

QRect GridFileCellDelegate::tileRect(const QRect& cell) const {
    // Neighbouring tiles never overlap, even where the columns are narrower than a tile.
    const int width = std::min(contentWidth + 2 * inset, cell.width());
    // The full width is 70 + 2 * 4 = 78: a cell 100 wide puts the tile 11 from its left edge,
    // while a cell 60 wide is filled from edge to edge.
    return {cell.left() + (cell.width() - width) / 2, cell.top(), width, tileHeight()};
}

QRect GridFileCellDelegate::iconRect(const QRect& cell) const {
    const QRect tile = tileRect(cell);
    // QRect rounds its centre down when the width is even, hence the + 1: a tile from 0 to 77 has
    // its centre at 38, and 38 + 1 - 20 = 19 leaves 19 on both sides of the icon.
    return {tile.center().x() + 1 - iconSize / 2, tile.top() + inset, iconSize, iconSize};
}

QRect GridFileCellDelegate::removeRect(const QRect& cell) const {
    const QRect icon = iconRect(cell);
    // The button reaches 3 beyond the icon's right and top edges. The icon lies 4 below the tile's
    // top, so the button still begins 1 inside the tile.
    return {icon.right() + 1 - removeSize + 3, icon.top() - 3, removeSize, removeSize};
}

// Names break between words (after a space, "_" or "-", or before the extension), and anywhere in a
// word only when no such break fits. The extension stays whole: a second line too long loses the end of
// its words, never its extension.
QStringList GridFileCellDelegate::nameLines(const QString& name) const {
    const QFontMetrics metrics(m_look.font(nameFontSize));
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= contentWidth; };
    if (fits(name))
        return {name};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".profile", "name." and "Mr. Smith" count as having no extension: the dot must be neither
    // first nor last, and no space may follow it.
    const bool hasExtension = dot > 0 && dot < name.size() - 1 && !name.mid(dot).contains(QLatin1Char(' '));
    const qsizetype stemEnd = hasExtension ? dot : name.size();

    qsizetype breakAt = 0;
    // Later breaks overwrite earlier ones, so the first line takes as many words as fit. The
    // search ends at the extension, which therefore lands whole in the rest.
    for (qsizetype k = 1; k <= stemEnd; ++k) {
        const QChar before = name.at(k - 1);
        const bool between = k == stemEnd || before == QLatin1Char(' ') || before == QLatin1Char('_') ||
                             before == QLatin1Char('-');
        // Measured without the space at the break, which is not drawn and must not cost the line
        // any width.
        if (between && fits(name.left(k).trimmed()))
            breakAt = k;
    }
    if (breakAt == 0) {
        for (qsizetype k = 1; k < stemEnd && fits(name.left(k)); ++k)
            breakAt = k;
    }
    // Even one character may be wider than the line in a large font; taking it anyway keeps the
    // first line from being empty.
    if (breakAt == 0)
        breakAt = 1;
    const QString first = name.left(breakAt).trimmed();
    QString rest = name.mid(breakAt);
    while (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    if (fits(rest))
        return {first, rest};
    const QString extension = hasExtension && breakAt <= dot ? name.mid(dot) : QString();
    const int room = contentWidth - metrics.horizontalAdvance(extension);
    // With no extension, or one that leaves no more room than an ellipsis needs, the rest is cut
    // at its end like plain text.
    if (extension.isEmpty() || room <= metrics.horizontalAdvance(QChar(0x2026)))
        return {first, metrics.elidedText(rest, Qt::ElideRight, contentWidth)};
    const QString words = rest.chopped(extension.size());
    // Just the words are shortened, to the width the extension leaves: an extension 20 wide leaves
    // them 70 - 20 = 50.
    return {first, metrics.elidedText(words, Qt::ElideRight, room) + extension};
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
    // Read after prepareItemPainter(), so the opacities set below build on whatever opacity the
    // painter has by then.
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
        // Half of the 2-wide pen falls on either side of the line, so moving the line in by 1
        // keeps the stroke within the icon's edges.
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
        // setOpacity() replaces the old value, so the hover strength is multiplied in for the
        // button to fade with it.
        painter->setOpacity(opacity * hover);
        const QRectF button = removeRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_look.dark ? QColor(60, 60, 64, 220) : QColor(246, 246, 248, 220));
        painter->drawEllipse(button);
        ShelfFileItemLook::drawSymbol(*painter, QStringLiteral("xmark.circle.fill"), button, m_look.symbol);
    }

    // Undoes the button's fade; otherwise the name would fade with it.
    painter->setOpacity(opacity);
    const QFont font = m_look.font(nameFontSize);
    const int lineHeight = QFontMetrics(font).height();
    painter->setFont(font);
    painter->setPen(selected ? m_look.accent : m_look.name);
    int y = icon.bottom() + 1 + nameSpacing;
    const int left = tile.center().x() + 1 - contentWidth / 2;
    for (const QString& line : nameLines(ShelfFileListModel::displayName(file))) {
        // Unclipped: an underscore may sit below the font's descent.
        painter->drawText(QRect(left, y, contentWidth, lineHeight),
                          Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line);
        y += lineHeight;
    }
    painter->restore();
}
