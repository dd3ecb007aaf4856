/*
 * Paints a narrow coloured tab whose icon, count and name are turned a quarter to run along it.
 * The values are fixed at construction; paintContent() fits itself to the rectangle it is given,
 * and the stored width serves sizeHint() alone.
 */
#include "tutorial_ui/TuckStrip.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

TuckStrip::TuckStrip(QString name, QString icon, QColor color, int count, bool trailing, qreal width,
                     QWidget* parent)
    : MockView(parent)
    , m_name(std::move(name))
    , m_icon(std::move(icon))
    , m_color(std::move(color))
    , m_count(count)
    , m_trailing(trailing)
    , m_width(width) {
}

QSize TuckStrip::sizeHint() const {
    return QSize(int(std::ceil(m_width)), 118);
}

void TuckStrip::paintContent(QPainter& painter, const QRectF& content) {
    // Rounded on the side away from the screen edge, square against it.
    const qreal r = 11;
    // Joining a rectangle over one half squares that half's corners. For a trailing strip 22 wide,
    // the half from 11 to 22 becomes square.
    QPainterPath shape;
    shape.addRoundedRect(content, r, r);
    const QRectF square = m_trailing ? content.adjusted(content.width() / 2, 0, 0, 0)
                                     : content.adjusted(0, 0, -content.width() / 2, 0);
    QPainterPath edge;
    edge.addRect(square);
    shape = shape.united(edge);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(content, TutorialColors::withOpacity(m_color, 0.92));

    // From here the origin is the strip's centre and x runs along its length, upwards when
    // trailing. The row is 90 long, leaving 14 free at each end of the suggested 118, and as high
    // as the strip is wide.
    painter.translate(content.center());
    painter.rotate(m_trailing ? -90 : 90);
    const QRectF row(-45, -content.width() / 2, 90, content.width());
    const QColor ink(255, 255, 255, 230);
    qreal x = row.left() + 4;
    MockPaint::symbol(painter, m_icon, QRectF(x, row.top(), 9, row.height()), 8, ink);
    x += 9 + 3;
    // A count below 1 draws no pill and takes no room, so the name moves up to x = -26.
    if (m_count >= 1) {
        const QFont countFont = TutorialColors::font(7, QFont::Bold);
        const QString text = QString::number(m_count);
        const qreal w = MockPaint::textWidth(text, countFont) + 6;
        const qreal h = MockPaint::lineHeight(countFont) + 2;
        const QRectF pill(x, row.center().y() - h / 2, w, h);
        MockPaint::capsule(painter, pill, QColor(255, 255, 255, 64));
        MockPaint::text(painter, pill, text, countFont, Qt::white, Qt::AlignCenter);
        x += w + 3;
    }
    x += 3;
    MockPaint::text(painter, QRectF(x, row.top(), row.right() - 4 - x, row.height()), m_name,
                    TutorialColors::font(8, QFont::DemiBold), ink);
    painter.restore();
}
