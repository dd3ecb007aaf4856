#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <functional>

class QPainter;

// Colours and sizes of the job rings, and the symbols drawn in them. The colours come from the theme;
// until the theme reaches the rings they default to the system colours.
namespace RingStyle {

struct Colors {
    QColor primary;
    QColor accent;
    QColor green;
    QColor red;
    QColor orange;
    QColor white;
};
Colors defaultColors();

// Sizes of one ring: the header's or the tuck strip's.
struct Metrics {
    qreal diameter;
    qreal lineWidth;
    qreal crossPointSize;
    // 0: the running ring shows no file text.
    qreal textPointSize;
    qreal completedTrackOpacity;
    qreal completedSymbolPointSize;
};
constexpr Metrics headerMetrics{20, 2.5, 8, 6, 0.2, 7};
constexpr Metrics miniMetrics{11, 1.5, 5, 0, 0.25, 4};

// Draws a named symbol centred on `centre` at a point size. "checkmark" and "xmark" are drawn here;
// other names go to the symbol renderer.
void drawSymbol(QPainter& painter, const QString& name, QPointF centre, qreal pointSize, const QColor& color);

// Hook for the shelf icons (symbol names such as "tray"): draws `name` into the square of `size`
// points around `centre`. By default the symbol images draw them; an empty renderer draws nothing.
using SymbolRenderer = std::function<void(QPainter& painter, const QString& name, QPointF centre, qreal size,
                                          const QColor& color)>;
void setSymbolRenderer(SymbolRenderer renderer);

// A circle of `diameter` stroked along [0, fraction] of its length from `startDegrees` (0 at the
// right, growing clockwise on screen).
void strokeArc(QPainter& painter, QPointF centre, qreal diameter, qreal lineWidth, const QColor& color,
               qreal startDegrees, qreal fraction, bool roundCaps);

QColor withOpacity(QColor color, qreal opacity);

} // namespace RingStyle
