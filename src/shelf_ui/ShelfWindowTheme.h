#pragma once

#include "model/TuckEdge.h"
#include "settings/AppTheme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

// The look of a shelf window's frame by theme: colour scheme, corners, fill, border, shadow and the
// customizer's tint, with the border's blink and drop-target states and the window's outline.
struct ShelfWindowTheme final {
    enum class ColorScheme { system, light, dark };

    ColorScheme colorScheme;
    qreal windowCornerRadius;
    // The platform's translucent material has no blur here: it is a tint of the scheme.
    bool fillIsMaterial;
    QColor fill;
    QColor borderAtRest;
    QColor shadowColor;
    qreal shadowRadius;
    QColor customizerTint;
    bool operator==(const ShelfWindowTheme&) const = default;
    // Offset of the drop shadow, downwards on the screen.
    static constexpr qreal shadowOffsetY = 4;

    // `systemIsDark`: whether the desktop asks for a dark scheme, for the theme that follows it.
    static ShelfWindowTheme forTheme(AppTheme theme, bool systemIsDark);
    static bool isDark(ColorScheme scheme, bool systemIsDark);
    // Rows, tiles, the drop zone and selection marks use it.
    static QColor accentColor(AppTheme theme, bool systemIsDark);

    struct Border {
        QColor color;
        qreal lineWidth;
        QColor glowColor;
        qreal glowRadius;
        bool operator==(const Border&) const = default;
    };
    // 1: the strong blink, 2: the soft one. A blink wins over a hovering drag, both over the theme.
    static Border border(int highlightPhase, bool isTargeted, const QColor& shelfColor,
                         const QColor& borderAtRest);
    // The border `t` of the way from `from` to `to`, for the eased steps of a blink.
    static Border mix(const Border& from, const Border& to, qreal t);

    // A rounded rectangle; collapsed into its strip, the side against the screen edge is square.
    static QPainterPath windowShape(const QRectF& rect, qreal radius, std::optional<TuckEdge> collapsedEdge);
};
