/*
 * Paints three layers in one colour, each over the one before: a full track at its own opacity,
 * the full ring, then the symbol.
 */
#include "shelf_ui/CompletedRingView.h"

#include <QPainter>

void CompletedRingView::paint(QPainter& painter, QPointF centre, const RingStyle::Metrics& metrics) const {
    const qreal d = metrics.diameter;
    RingStyle::strokeArc(painter, centre, d, metrics.lineWidth,
                         RingStyle::withOpacity(color, metrics.completedTrackOpacity), 0, 1, false);
    RingStyle::strokeArc(painter, centre, d, metrics.lineWidth, color, -90, 1, true);
    RingStyle::drawSymbol(painter, symbol, centre, metrics.completedSymbolPointSize, color);
}
