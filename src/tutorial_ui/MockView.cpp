/*
 * Paints miniature views through one path: paintEvent() sets opacity and scale on the painter,
 * then hands it to the subclass's paintContent() with the area inside the shadow margin. The
 * MockPaint functions do the drawing and keep symbols, text widths and line heights in static
 * caches, because animations repaint the same things many times. The caches have no lock, so all
 * of this belongs on the GUI thread. Shapes and shadows restore the painter, while text() leaves
 * its font and pen set.
 */
#include "tutorial_ui/MockView.h"

#include "platform_ui/SymbolImage.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <unordered_map>

MockView::MockView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MockView::setPresence(double opacity, double scale, QPointF anchor) {
    // Demonstrations can call this at every refresh; unchanged values cause no repaint.
    if (opacity == m_opacity && scale == m_scale && anchor == m_anchor)
        return;
    m_opacity = opacity;
    m_scale = scale;
    m_anchor = anchor;
    update();
}

QRectF MockView::contentRect() const {
    const int margin = shadowMargin();
    // The same margin on all four sides keeps the content's centre at the view's centre.
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

void MockView::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0.001)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // paintContent() must not call setOpacity() itself, as that would replace this value and undo
    // the fade.
    painter.setOpacity(m_opacity);
    if (m_scale != 1) {
        // Moving the anchor to the origin and back keeps that point in place: in a view of 200 by
        // 100, an anchor of (0.5, 1) fixes the point (100, 100). Only the painting is scaled, not
        // the widget, so whatever grows past its edges is cut off.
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
    struct Key {
        QString name;
        int side;
        QRgb tint;
        qreal ratio;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return qHashMulti(0, key.name, key.side, key.tint, key.ratio);
        }
    };
    static std::unordered_map<Key, QPixmap, KeyHash> cache;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = qMax(1, qRound(pixels));
    // The pixel ratio is part of the key, so a view moved to a screen with another ratio gets a
    // fresh pixmap.
    const Key key{name, side, tint.rgba(), ratio};
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Tints and sizes vary without limit, so the whole cache is dropped once it holds more
        // than 512 entries.
        if (cache.size() > 512)
            cache.clear();
        found = cache.emplace(key, SymbolImage::pixmap(name, QSize(side, side), tint, ratio)).first;
    }
    const QPixmap& pixmap = found->second;
    const QRectF target(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
    // The source is measured in the pixmap's own pixels and the target in logical ones: at ratio
    // 2, a pixmap of 20 by 20 fills a target of 10 by 10.
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

void text(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(color);
    // The cached width spares most paints the font metrics. Half a pixel of tolerance keeps
    // rounding from eliding text that just fits.
    if (textWidth(text, font) <= box.width() + 0.5) {
        painter.drawText(box, int(alignment) | Qt::TextSingleLine, text);
        return;
    }
    painter.drawText(box, int(alignment) | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width() + 0.5));
}

namespace {
// Fonts that differ only in something not listed here, such as italics, share an entry. They must
// be sized in pixels, because a font sized in points reports a pixel size of -1.
struct FaceKey {
    QString family;
    int pixels;
    int weight;
    QString text;
    bool operator==(const FaceKey&) const = default;
};
struct FaceKeyHash {
    std::size_t operator()(const FaceKey& key) const noexcept {
        return qHashMulti(0, key.family, key.pixels, key.weight, key.text);
    }
};
FaceKey faceKey(const QFont& font, const QString& text) {
    return {font.family(), font.pixelSize(), int(font.weight()), text};
}
} // namespace

qreal textWidth(const QString& text, const QFont& font) {
    static std::unordered_map<FaceKey, qreal, FaceKeyHash> widths;
    const FaceKey key = faceKey(font, text);
    auto found = widths.find(key);
    if (found != widths.end())
        return found->second;
    // Each different text adds an entry, so this cache has a limit; the one in lineHeight() grows
    // only with the number of fonts.
    if (widths.size() > 4096)
        widths.clear();
    return widths.emplace(key, QFontMetricsF(font).horizontalAdvance(text)).first->second;
}

qreal lineHeight(const QFont& font) {
    static std::unordered_map<FaceKey, qreal, FaceKeyHash> heights;
    const FaceKey key = faceKey(font, QString());
    auto found = heights.find(key);
    if (found != heights.end())
        return found->second;
    return heights.emplace(key, QFontMetricsF(font).height()).first->second;
}

void shadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur,
            QPointF offset) {
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const int layers = 4;
    for (int i = layers; i >= 1; --i) {
        // Four rectangles, largest first, each with a quarter of the alpha, overlap into a soft
        // edge. A blur of 14 grows them by 7, 5.25, 3.5 and 1.75, so with an offset of 5 the
        // shadow reaches 12 below the card, and the view's margin has to hold that.
        const qreal grow = blur * i / layers / 2;
        QColor layer = color;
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
    // A stroke is centred on its path; moving the path in by half the width keeps it inside
    // `rect`.
    const qreal inset = stroke.alpha() > 0 ? strokeWidth / 2 : 0;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void capsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
    // Half the height as radius makes both ends semicircles.
    roundedRect(painter, rect, rect.height() / 2, fill);
}

} // namespace MockPaint
