/*
 * Paints the parts of a job ring: arcs, the two status symbols and, through a replaceable
 * renderer, other symbols. drawSymbol() strokes "xmark" and "checkmark" itself and hands other
 * names to the function held by renderer(), which starts as drawSymbolImage(). The two stroking
 * functions save and restore the painter, so their pen, brush and hints do not leak to the caller.
 */
#include "shelf_ui/RingStyle.h"

#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>

namespace RingStyle {

namespace {
void drawSymbolImage(QPainter& painter, const QString& name, QPointF centre, qreal size,
                     const QColor& color) {
    const QSizeF box(size, size);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The pixmap is made for the device's pixel ratio so that it stays sharp; the empty source
    // rectangle means the whole pixmap.
    painter.drawPixmap(QRectF(centre - QPointF(size / 2, size / 2), box),
                       SymbolImage::pixmap(name, box.toSize(), color, dpr), QRectF());
}

SymbolRenderer& renderer() {
    static SymbolRenderer instance = drawSymbolImage;
    return instance;
}
} // namespace

Colors defaultColors() {
    // Values are matched to the fields of Colors by position, so both orders must change together.
    return {QGuiApplication::palette().color(QPalette::WindowText),
            SystemColors::accent(false),
            SystemColors::green(false),
            SystemColors::red(false),
            SystemColors::orange(false),
            QColor(Qt::white)};
}

void setSymbolRenderer(SymbolRenderer r) {
    renderer() = std::move(r);
}

QColor withOpacity(QColor color, qreal opacity) {
    // Springs overshoot: an opacity past 1 would be refused with a warning on every frame.
    color.setAlphaF(float(std::clamp(qreal(color.alphaF()) * opacity, 0.0, 1.0)));
    return color;
}

void drawSymbol(QPainter& painter, const QString& name, QPointF c, qreal size, const QColor& color) {
    // Bold strokes in the proportions of the system's glyphs at this size.
    QPainterPath path;
    if (name == QLatin1String("xmark")) {
        // At size 10 the arms reach 3 points from the centre each way, and the pen below is 1.6
        // wide.
        const qreal half = size * 0.3;
        path.moveTo(c + QPointF(-half, -half));
        path.lineTo(c + QPointF(half, half));
        path.moveTo(c + QPointF(half, -half));
        path.lineTo(c + QPointF(-half, half));
    } else if (name == QLatin1String("checkmark")) {
        path.moveTo(c + QPointF(-0.34, 0.02) * size);
        path.lineTo(c + QPointF(-0.1, 0.28) * size);
        path.lineTo(c + QPointF(0.36, -0.3) * size);
    } else {
        // Calling an empty std::function would throw, so an empty renderer is passed over.
        if (renderer())
            renderer()(painter, name, c, size, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, size * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void strokeArc(QPainter& painter, QPointF centre, qreal diameter, qreal lineWidth, const QColor& color,
               qreal startDegrees, qreal fraction, bool roundCaps) {
    // The box follows the middle of the stroke: diameter 20 with a line of 2.5 measures 22.5
    // across its outer edge.
    const QRectF box(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, roundCaps ? Qt::RoundCap : Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // A whole circle is drawn as an ellipse, which has no ends to show a seam; a fraction past 1
    // lands here too.
    if (fraction >= 1) {
        painter.drawEllipse(box);
    } else {
        // Qt counts angles counter-clockwise in sixteenths of a degree.
        painter.drawArc(box, qRound(-startDegrees * 16), qRound(-fraction * 360 * 16));
    }
    painter.restore();
}

} // namespace RingStyle
