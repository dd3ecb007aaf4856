/*
 * Works out the colours and fonts of a theme and draws the pieces that rows and tiles share:
 * rounded fills, clipped pictures and tinted symbols. forTheme gathers the colours once into a
 * plain value, so a look made before a theme change keeps the old colours until it is made again.
 * The drawing helpers are static and take all they need as arguments.
 */
#include "shelf_ui/ShelfFileItemLook.h"

#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfWindowTheme.h"

#include <QPainter>
#include <QPainterPath>

ShelfFileItemLook ShelfFileItemLook::forTheme(AppTheme theme) {
    const bool systemDark = SystemColors::isDark();
    // The label colour follows the darkness of the theme's own colour scheme, which need not be
    // the system's.
    const bool dark =
        ShelfWindowTheme::isDark(ShelfWindowTheme::forTheme(theme, systemDark).colorScheme, systemDark);
    ShelfFileItemLook look;
    look.theme = theme;
    look.dark = dark;
    look.accent = ShelfWindowTheme::accentColor(theme, systemDark);
    look.label = SystemColors::label(dark);
    look.secondaryLabel = withOpacity(look.label, 0.5);
    const bool retro = theme == AppTheme::retro;
    look.name = retro ? QColor(Qt::black) : look.label;
    look.sizeText = retro ? QColor::fromRgbF(0.4f, 0.4f, 0.4f) : look.secondaryLabel;
    look.symbol = retro ? QColor::fromRgbF(0.2f, 0.2f, 0.2f) : look.secondaryLabel;
    return look;
}

QFont ShelfFileItemLook::font(int points) const {
    return ShelfFonts::font(theme, points);
}

QFont ShelfFileItemLook::monospacedFont(int points) const {
    return ShelfFonts::monospacedFont(theme, points);
}

QColor ShelfFileItemLook::withOpacity(QColor color, qreal opacity) {
    // Scales the alpha the colour already has: 0.5 of a half-transparent colour gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void ShelfFileItemLook::fillRounded(QPainter& painter, const QRectF& rect, qreal radius,
                                    const QColor& color) {
    if (color.alpha() == 0)
        return;
    // Pen and brush stay changed after the fill; a caller that needs its own back has to save the
    // painter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (radius > 0)
        painter.drawRoundedRect(rect, radius, radius);
    else
        painter.drawRect(rect);
}

void ShelfFileItemLook::drawIcon(QPainter& painter, const QRectF& square, qreal radius,
                                 const QPixmap& pixmap) {
    if (pixmap.isNull())
        return;
    painter.save();
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(square, radius, radius);
        // Narrows the clip the caller has set instead of replacing it.
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(square, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.restore();
}

void ShelfFileItemLook::drawSymbol(QPainter& painter, const QString& name, const QRectF& square,
                                   const QColor& tint) {
    const QSize size(qRound(square.width()), qRound(square.height()));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(square.topLeft(), SymbolImage::pixmap(name, size, tint, ratio));
}

ShelfFileRowMetrics ShelfFileRowMetrics::forSize(ShelfSize size) {
    // Row heights follow from these: 26 + 2 × 6 = 38 for the large size, 18 + 2 × 4 = 26
    // otherwise.
    if (size == ShelfSize::large)
        return {26, 10, 8, 6, 13};
    return {18, 6, 6, 4, 11};
}
