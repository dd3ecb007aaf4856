/*
 * Gives miniature shelves a common look and draws the part above their rows. A caller takes the
 * look with current() while painting, so a theme change shows at the next repaint, then calls
 * paintFrame() and draws its rows from headerHeight() plus 1 downwards. The painter comes back
 * from paintFrame() with its former clip, so rows are not cut to the card.
 */
#include "tutorial_ui/MockShelfCard.h"

#include "shelf_ui/ShelfWindowTheme.h"
#include "tutorial_ui/MockView.h"
#include "tutorial_ui/TutorialColors.h"

#include <QPainter>
#include <QPainterPath>

MockShelfCard MockShelfCard::current(qreal partRadius) {
    const AppTheme theme = TutorialColors::theme();
    // The miniature shelves are dark whatever the appearance: the light theme draws them as the dark one.
    const ShelfWindowTheme look =
        ShelfWindowTheme::forTheme(theme == AppTheme::light ? AppTheme::dark : theme, true);
    const bool dark = ShelfWindowTheme::isDark(look.colorScheme, true);
    QColor fill = look.fill;
    if (look.fillIsMaterial)
        fill.setAlpha(235);
    return {dark,
            fill,
            look.borderAtRest,
            AppThemes::isStandardTheme(theme) ? partRadius : look.windowCornerRadius,
            TutorialColors::primary(dark),
            TutorialColors::secondary(dark),
            TutorialColors::tertiary(dark)};
}

// Callers use this to size themselves and place their rows, and paintFrame() for the header band,
// so it is the one place to change the height. A text line of 14 gives 28.
qreal MockShelfCard::headerHeight() {
    return MockPaint::lineHeight(TutorialColors::font(11, QFont::DemiBold)) + 14;
}

void MockShelfCard::paintFrame(QPainter& painter, const QRectF& card, const Header& header,
                               const QColor& outlineColor, const QColor& shadowColor, qreal shadowBlur,
                               qreal shadowOffsetY) const {
    // Shadow and fill come before the clip, since the shadow lies outside the card.
    MockPaint::shadow(painter, card, radius, shadowColor, shadowBlur, {0, shadowOffsetY});
    MockPaint::roundedRect(painter, card, radius, fill);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(card, radius, radius);
    // The header band is a plain rectangle; the clip rounds its upper corners to match the card.
    painter.setClipPath(clip);

    const QRectF head(card.left(), card.top(), card.width(), headerHeight());
    painter.fillRect(head, TutorialColors::withOpacity(header.color, header.headerOpacity));
    qreal x = head.left() + 10;
    const qreal cy = head.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(TutorialColors::withOpacity(TutorialColors::named(NamedColor::grey), 0.4));
    painter.drawEllipse(QRectF(x, cy - 4.5, 9, 9));
    x += 9 + 6;

    const QFont nameFont = TutorialColors::font(11, QFont::DemiBold);
    const QFont countFont = TutorialColors::font(9, QFont::Bold);
    const qreal iconWidth = 12;
    qreal capsuleWidth = 0;
    const QString countText = QString::number(header.count);
    // A count of 0 leaves the width at 0, which drops both the capsule and its gap below.
    if (header.count >= 1)
        capsuleWidth = MockPaint::textWidth(countText, countFont) + 8;
    // The name gets what the dot, icon, gaps and capsule leave. On a card 200 wide starting at 0,
    // x is 25 here, so the room is 200 - 10 - 12 - 6 - 25 = 147, or 127 with a capsule of 14.
    const qreal nameRoom = head.right() - 10 - iconWidth - 6 - x - (capsuleWidth > 0 ? capsuleWidth + 6 : 0);
    // The extra pixel gives a name that fits some slack, so that it is not elided.
    const qreal nameWidth = qMin(nameRoom, MockPaint::textWidth(header.title, nameFont) + 1);
    MockPaint::text(painter, QRectF(x, head.top(), nameWidth, head.height()), header.title, nameFont, text);
    x += nameWidth + 6;
    if (capsuleWidth > 0) {
        const qreal h = MockPaint::lineHeight(countFont) + 2;
        const QRectF pill(x, cy - h / 2, capsuleWidth, h);
        MockPaint::capsule(painter, pill, TutorialColors::withOpacity(header.color, header.capsuleOpacity));
        MockPaint::text(painter, pill, countText, countFont, Qt::white, Qt::AlignCenter);
    }
    MockPaint::symbol(painter, header.icon,
                      QRectF(head.right() - 10 - iconWidth, head.top(), iconWidth, head.height()), 10,
                      header.color);
    paintDivider(painter, card.left(), card.right(), head.bottom(), 0.3);
    painter.restore();
    // Drawn after restore() so that the clip does not cut the outline and the header does not
    // cover it.
    MockPaint::roundedRect(painter, card, radius, Qt::transparent, outlineColor, 1);
}

void MockShelfCard::paintDivider(QPainter& painter, qreal x1, qreal x2, qreal y, double opacity) const {
    const QColor line = dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40);
    // Scales the opacity so that 0.3 becomes 0.5 and 0.18 becomes 0.3.
    painter.fillRect(QRectF(x1, y, x2 - x1, 1), TutorialColors::withOpacity(line, opacity / 0.3 * 0.5));
}
