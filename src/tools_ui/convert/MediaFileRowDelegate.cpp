/*
 * Paints one row of the media list straight from the model's roles and tells the view how tall
 * that row is. sizeHint and paint share the spacing constants and both take a valid ChipsRole as
 * the sign of a second line, so a change to the vertical layout in one must be made in the other,
 * or rows clip or leave gaps. Nothing is cached between calls, and the light or dark choice is
 * fixed at construction.
 */
#include "tools_ui/convert/MediaFileRowDelegate.h"

#include "platform_ui/SymbolImage.h"
#include "tools_ui/convert/ConversionSheetParts.h"
#include "tools_ui/convert/MediaFileListModel.h"

#include <QPainter>
#include <QPainterPath>

using ConversionSheetParts::sized;

namespace {

constexpr int kSide = 18;
constexpr int kIcon = 14;
constexpr int kGap = 6;
constexpr int kLineGap = 1;
constexpr int kVertical = 3;

} // namespace

MediaFileRowDelegate::MediaFileRowDelegate(bool dark, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_dark(dark) {
}

// With a name font 16 high and a chip font 12 high, a row is 6 + 16 = 22 without chips and 22 + 1
// + 12 + 2 = 37 with them.
QSize MediaFileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics name(sized(option.font, 11));
    int height = kVertical * 2 + std::max(name.height(), kIcon);
    if (index.data(MediaFileListModel::ChipsRole).isValid())
        height += kLineGap + QFontMetrics(sized(option.font, 9)).height() + 2;
    return {option.rect.width(), height};
}

void MediaFileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto kind = MediaType(index.data(MediaFileListModel::KindRole).toInt());
    const QColor tint = MediaFileListModel::color(kind, m_dark);
    const QColor primary = option.palette.color(QPalette::WindowText);
    const QColor secondary = option.palette.color(QPalette::PlaceholderText);
    const QRect row = option.rect.adjusted(kSide, kVertical, -kSide, -kVertical);

    const QFont nameFont = sized(option.font, 11);
    const QFontMetrics nameMetrics(nameFont);
    const int lineHeight = std::max(nameMetrics.height(), kIcon);
    const QRect first(row.left(), row.top(), row.width(), lineHeight);
    const QPixmap icon = SymbolImage::pixmap(MediaFileListModel::symbol(kind), QSize(12, 12), tint,
                                             painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRect(first.left() + 1, first.center().y() - 6, 12, 12), icon);

    int right = first.right();
    const QString duration = index.data(MediaFileListModel::DurationRole).toString();
    // The duration is placed before the name because it is never shortened: it moves `right`
    // inward by its width plus kGap, and the name is elided to what is left.
    if (!duration.isEmpty()) {
        const QFont durationFont = sized(option.font, 10);
        const int width = QFontMetrics(durationFont).horizontalAdvance(duration);
        painter->setFont(durationFont);
        painter->setPen(secondary);
        painter->drawText(QRect(right - width, first.top(), width, lineHeight), Qt::AlignVCenter, duration);
        right -= width + kGap;
    }
    const int nameLeft = first.left() + kIcon + kGap;
    painter->setFont(nameFont);
    painter->setPen(primary);
    const QString name =
        nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, right - nameLeft);
    painter->drawText(QRect(nameLeft, first.top(), right - nameLeft, lineHeight), Qt::AlignVCenter, name);

    const QVariant chips = index.data(MediaFileListModel::ChipsRole);
    if (chips.isValid()) {
        const QFont chipFont = sized(option.font, 9);
        const QFontMetrics chipMetrics(chipFont);
        painter->setFont(chipFont);
        QColor fill = tint;
        fill.setAlphaF(0.08f);
        QColor text = tint;
        text.setAlphaF(0.8f);
        int x = row.left() + kIcon + kGap;
        const int top = first.bottom() + 1 + kLineGap;
        // Chips run left to right until one would pass the row's right edge. That one and all
        // after it are dropped, even a shorter one that would fit, so the chips shown are an
        // unbroken start of the list.
        for (const QString& value : chips.toStringList()) {
            const QRect chip(x, top, chipMetrics.horizontalAdvance(value) + 10, chipMetrics.height() + 2);
            if (chip.right() > row.right())
                break;
            QPainterPath shape;
            shape.addRoundedRect(chip, 4, 4);
            painter->fillPath(shape, fill);
            painter->setPen(text);
            painter->drawText(chip, Qt::AlignCenter, value);
            // QRect::right() is left + width - 1, so the 1 reaches the true edge and the 4 is the
            // gap: a chip at x 38, 40 wide, has right() 77 and the next starts at 82.
            x = chip.right() + 1 + 4;
        }
    }
    painter->restore();
}
