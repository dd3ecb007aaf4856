#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The frame that the miniature shelves share: the shelf look of the current theme (the dark scheme
// where the theme follows the desktop), a coloured header with name, count and icon, and a divider.
struct MockShelfCard final {
    bool dark;
    QColor fill;
    QColor outline;
    qreal radius;
    QColor text;
    QColor secondary;
    QColor tertiary;

    // `partRadius`: the corner radius of the standard themes; onyx and retro keep their own.
    static MockShelfCard current(qreal partRadius);

    static constexpr int shadowMargin = 16;
    static qreal headerHeight();

    struct Header {
        QString title;
        QString icon;
        QColor color;
        int count = 0;
        double headerOpacity = 0.12;
        double capsuleOpacity = 0.7;
    };
    // Shadow, fill, header and the divider below it; clips `painter` to the card until restore().
    void paintFrame(QPainter& painter, const QRectF& card, const Header& header, const QColor& outlineColor,
                    const QColor& shadowColor, qreal shadowBlur, qreal shadowOffsetY) const;
    void paintDivider(QPainter& painter, qreal x1, qreal x2, qreal y, double opacity) const;
};
