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

QImage ShelfWindowChrome::shadowImage(qreal dpr) {
    const QString key = QStringLiteral("%1x%2@%3 %4 %5 %6 %7")
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(m_theme.windowCornerRadius)
                            .arg(m_theme.shadowRadius)
                            .arg(m_theme.shadowColor.name(QColor::HexArgb))
                            .arg(m_collapsedEdge ? int(*m_collapsedEdge) : -1);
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
    QImage mask((size() + QSize(2 * pad, 2 * pad)) * dpr, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    const QPainterPath shape = windowShape().translated(pad, pad);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape.translated(0, ShelfWindowTheme::shadowOffsetY), Qt::black);
    }
    m_shadow = ShadowImage::blurred(mask, m_theme.shadowRadius, m_theme.shadowColor);
    // Only the corners the outline leaves free show the shadow; a translucent fill must not darken over it.
    {
        QPainter p(&m_shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(shape, Qt::black);
    }
    sharedShadows().insert(key, new QImage(m_shadow));
    return m_shadow;
}

void ShelfWindowChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = windowShape();
    if (m_theme.windowCornerRadius > 0 && m_theme.shadowColor.alpha() > 0) {
        const QImage shadow = shadowImage(devicePixelRatioF());
        p.drawImage(QPointF(-m_shadowPad, -m_shadowPad), shadow);
    }
    QColor fill = m_theme.fill;
    if (m_opaqueFill)
        fill.setAlpha(255);
    p.fillPath(shape, fill);
}
