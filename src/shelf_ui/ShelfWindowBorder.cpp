/*
 * Paints the outline from the border and shape last given to setBorder: a blurred glow first, when
 * its colour has any alpha, then the sharp line over it.
 */
#include "shelf_ui/ShelfWindowBorder.h"

#include "shelf_ui/ShadowImage.h"

#include <QPainter>

ShelfWindowBorder::ShelfWindowBorder(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShelfWindowBorder::setBorder(const ShelfWindowTheme::Border& border, const QPainterPath& shape) {
    if (border == m_border && shape == m_shape)
        return;
    m_border = border;
    m_shape = shape;
    update();
}

void ShelfWindowBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred on the outline: the window's edge keeps the inner half.
    QPen pen(m_border.color, m_border.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (m_border.glowColor.alpha() > 0) {
        const qreal dpr = devicePixelRatioF();
        // The mask holds the stroke alone, in device pixels: a 300 by 200 widget at a ratio of 2
        // gets 600 by 400. The ratio set on it keeps m_shape and the pen in widget coordinates.
        QImage mask(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.strokePath(m_shape, pen);
        }
        p.drawImage(QPointF(0, 0), ShadowImage::blurred(mask, m_border.glowRadius, m_border.glowColor));
    }
    p.strokePath(m_shape, pen);
}
