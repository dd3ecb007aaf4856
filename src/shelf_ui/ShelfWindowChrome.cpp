#include "shelf_ui/ShelfWindowChrome.h"

#include "shelf_ui/ShadowImage.h"

#include <QCache>
#include <QPainter>
#include <QtMath>

namespace {
// Windows of one size and look share their shadow: ten restored shelves blur it once and keep one copy.
QCache<QString, QImage>& sharedShadows() {
    static QCache<QString, QImage> shadows(8);
    return shadows;
}
} // namespace

ShelfWindowChrome::ShelfWindowChrome(QWidget* parent)
    : QWidget(parent)
    , m_theme(ShelfWindowTheme::forTheme(AppTheme::system, false)) {
}

void ShelfWindowChrome::setLook(const ShelfWindowTheme& theme, std::optional<TuckEdge> collapsedEdge,
                                bool opaqueFill) {
    if (theme == m_theme && collapsedEdge == m_collapsedEdge && opaqueFill == m_opaqueFill)
        return;
    m_theme = theme;
    m_collapsedEdge = collapsedEdge;
    m_opaqueFill = opaqueFill;
    update();
}

QPainterPath ShelfWindowChrome::windowShape() const {
    return ShelfWindowTheme::windowShape(QRectF(rect()), m_theme.windowCornerRadius, m_collapsedEdge);
}

// The shadow shows only where the outline leaves the corners free, and a corner's blur reaches no
// farther than a few blur radii: windows at least this large in each direction share the four corners of
// a shadow made for a square of this side, whatever their size.
int ShelfWindowChrome::cornerShadowSide() const {
    const qreal reach =
        m_theme.windowCornerRadius + 1.5 * m_theme.shadowRadius + ShelfWindowTheme::shadowOffsetY;
    return 2 * qCeil(reach + 2);
}

QImage ShelfWindowChrome::shadowImage(qreal dpr) {
    const int side = cornerShadowSide();
    // Corners are moved by whole device pixels only.
    const bool corners = width() >= side && height() >= side && qFuzzyCompare(dpr, qreal(qRound(dpr)));
    const QSize made = corners ? QSize(side, side) : size();
    const QString key = QStringLiteral("%1x%2@%3 %4 %5 %6 %7")
                            .arg(made.width())
                            .arg(made.height())
                            .arg(dpr)
                            .arg(m_theme.windowCornerRadius)
                            .arg(m_theme.shadowRadius)
                            .arg(m_theme.shadowColor.name(QColor::HexArgb))
                            .arg(m_collapsedEdge ? int(*m_collapsedEdge) : -1);
    m_shadowFor = made;
    if (key == m_shadowKey)
        return m_shadow;
    // Room around the frame for the blur to fade out, so the edges of the image cut nothing off.
    const int pad = qCeil(3 * m_theme.shadowRadius + ShelfWindowTheme::shadowOffsetY);
    m_shadowPad = pad;
    m_shadowKey = key;
    if (const QImage* shared = sharedShadows().object(key)) {
        m_shadow = *shared;
        return m_shadow;
    }
    m_shadow = ShadowImage::ofShape(
        ShelfWindowTheme::windowShape(QRectF(QPointF(), made), m_theme.windowCornerRadius, m_collapsedEdge),
        made, pad, ShelfWindowTheme::shadowOffsetY, m_theme.shadowRadius, m_theme.shadowColor, dpr);
    sharedShadows().insert(key, new QImage(m_shadow));
    return m_shadow;
}

void ShelfWindowChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = windowShape();
    // An opaque window is cut to its outline by the display server, which leaves none of the shadow.
    if (!m_opaqueFill && m_theme.windowCornerRadius > 0 && m_theme.shadowColor.alpha() > 0) {
        const qreal dpr = devicePixelRatioF();
        const QImage shadow = shadowImage(dpr);
        const int pad = m_shadowPad;
        if (m_shadowFor == size()) {
            p.drawImage(QPointF(-pad, -pad), shadow);
        } else {
            // Each quarter of the square's shadow in its corner of this window.
            const int side = m_shadowFor.width();
            const int half = side / 2;
            for (const bool right : {false, true}) {
                for (const bool bottom : {false, true}) {
                    const QRect quarter(
                        QPoint(right ? half : -pad, bottom ? half : -pad),
                        QPoint(right ? side + pad - 1 : half - 1, bottom ? side + pad - 1 : half - 1));
                    const QPoint corner(right ? width() - side : 0, bottom ? height() - side : 0);
                    const QRectF source(QRectF(quarter.translated(pad, pad)).topLeft() * dpr,
                                        QSizeF(quarter.size()) * dpr);
                    p.drawImage(QRectF(quarter.translated(corner)), shadow, source);
                }
            }
        }
    }
    QColor fill = m_theme.fill;
    if (m_opaqueFill)
        fill.setAlpha(255);
    p.fillPath(shape, fill);
}
