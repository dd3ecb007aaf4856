/*
 * Draws the mock-up pieces of the tutorial: a base widget that fades and scales its content as a
 * whole, and a set of painting helpers. setPresence() stores opacity, scale and anchor and asks
 * for a repaint; paintEvent() turns them into painter state and hands over to paintContent() with
 * the area inside the shadow margin. The helpers work on whatever painter they are given and share
 * nothing but the symbol cache.
 */
#include "tutorial/MockView.h"

#include "platform/SymbolImage.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

MockView::MockView(QWidget* parent)
    : QWidget(parent) {
    // Clicks and moves go to whatever lies beneath, so a mock-up cannot take them from the real
    // widgets.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MockView::setPresence(double opacity, double scale, QPointF anchor) {
    // An animation may report the same state repeatedly; exact equality is enough to skip those
    // repaints.
    if (opacity == m_opacity && scale == m_scale && anchor == m_anchor)
        return;
    m_opacity = opacity;
    m_scale = scale;
    m_anchor = anchor;
    update();
}

QRectF MockView::contentRect() const {
    const int margin = shadowMargin();
    // With a margin of 10, a widget of 200 by 100 leaves content of 180 by 80. The rest is room
    // for the shadow, which would otherwise be clipped at the widget's edge.
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

void MockView::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0.001)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    if (m_scale != 1) {
        // The anchor is a fraction of the widget's size and stays in place while the rest scales
        // towards it: at width 200, anchor 0.5 and scale 0.5, x = 100 stays and x = 0 lands on 50.
        const QPointF anchor(width() * m_anchor.x(), height() * m_anchor.y());
        painter.translate(anchor);
        painter.scale(m_scale, m_scale);
        painter.translate(-anchor);
    }
    paintContent(painter, contentRect());
}

namespace MockPaint {

void symbol(QPainter& painter, const QString& name, const QRectF& box, qreal pixels, const QColor& tint) {
    // Painting runs on every frame of an animation: keep each tinted symbol once.
    static QHash<QString, QPixmap> cache;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = qMax(1, qRound(pixels));
    // Each part of the key changes the pixels: the rounded side, the tint with its alpha and the
    // screen's pixel ratio.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(side).arg(tint.rgba()).arg(ratio);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        // Animated sizes or tints could fill the cache without end. It is emptied before the
        // insert, so the iterator taken below stays valid.
        if (cache.size() > 512)
            cache.clear();
        found = cache.insert(key, SymbolImage::pixmap(name, QSize(side, side), tint, ratio));
    }
    // The symbol is centred in the box by its own side; a box smaller than that does not shrink
    // it.
    const QRectF target(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
    // The source rectangle counts the pixmap's own pixels, the target logical ones, so a pixmap
    // made for a ratio of 2 is not cut.
    painter.drawPixmap(target, *found, QRectF(QPointF(0, 0), QSizeF(found->size())));
}

void text(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment) {
    // Font and pen stay set on the painter afterwards, unlike in shadow() and roundedRect(), which
    // restore it.
    painter.setFont(font);
    painter.setPen(color);
    // The extra half pixel keeps a text whose box was measured with textWidth() from being elided
    // through rounding.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width() + 0.5);
    painter.drawText(box, int(alignment) | Qt::TextSingleLine, shown);
}

qreal textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

void shadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur,
            QPointF offset) {
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const int layers = 4;
    for (int i = layers; i >= 1; --i) {
        // Approximates a blur by four stacked shapes, largest first. A blur of 8 grows them by 4,
        // 3, 2 and 1 pixels; where they overlap the colour builds up, so the shadow is densest in
        // the middle.
        const qreal grow = blur * i / layers / 2;
        QColor layer = color;
        // An alpha of 0.4 gives 0.1 a layer; all four together reach about 0.34.
        layer.setAlphaF(float(color.alphaF() / layers));
        painter.setBrush(layer);
        painter.drawRoundedRect(rect.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
    }
    painter.restore();
}

void roundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& stroke, qreal strokeWidth) {
    painter.save();
    painter.setBrush(fill);
    if (stroke.alpha() > 0 && strokeWidth > 0)
        painter.setPen(QPen(stroke, strokeWidth));
    else
        painter.setPen(Qt::NoPen);
    // A stroke is centred on its path: moving the path in by half the width keeps the outline
    // inside the rectangle.
    const qreal inset = stroke.alpha() > 0 ? strokeWidth / 2 : 0;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void capsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
    roundedRect(painter, rect, rect.height() / 2, fill);
}

} // namespace MockPaint
