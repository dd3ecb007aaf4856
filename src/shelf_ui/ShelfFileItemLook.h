#pragma once

#include "settings/AppTheme.h"
#include "settings/SettingEnums.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>

class QPainter;

// How file rows and tiles are drawn in a theme: retro apart, the other themes differing only by their
// accent colour.
struct ShelfFileItemLook final {
    AppTheme theme;
    bool dark;
    QColor accent;
    QColor label;
    QColor secondaryLabel;
    // Row and tile names when not selected.
    QColor name;
    QColor sizeText;
    QColor symbol;

    static ShelfFileItemLook forTheme(AppTheme theme);
    bool isRetro() const { return theme == AppTheme::retro; }
    // The theme's font at a size given in points, which are the screen's pixels here.
    QFont font(int points) const;
    QFont monospacedFont(int points) const;

    static QColor withOpacity(QColor color, qreal opacity);
    static void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
    // The picture filled into the square, clipped to its rounded corners.
    static void drawIcon(QPainter& painter, const QRectF& square, qreal radius, const QPixmap& pixmap);
    static void drawSymbol(QPainter& painter, const QString& name, const QRectF& square, const QColor& tint);
};

// The sizes of a list row by shelf size.
struct ShelfFileRowMetrics final {
    int iconSize;
    int spacing;
    int horizontalInset;
    int verticalInset;
    int nameFontSize;
    static constexpr int sizeFontSize = 10;
    // Caption-sized symbols of the hover buttons.
    static constexpr int buttonSize = 16;

    static ShelfFileRowMetrics forSize(ShelfSize size);
    int rowHeight() const { return iconSize + 2 * verticalInset; }
};
