/*
 * Paints a drop target of fixed height and keeps the mouse events that land on it. setTargeted
 * flips the flag and sends m_scale springing to the matching size, and each change of that value
 * asks for a repaint. paintEvent then draws the zone directly through a scaled painter, or copies
 * a picture from the QPixmapCache when the scale is exactly 1. Both ways end in paintZone, so a
 * zone looks the same moving and at rest.
 */
#include "shelf_ui/EmptyDropZone.h"

#include "platform/AnimatedValue.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfFileItemLook.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {
constexpr int symbolSize = 20;
constexpr int spacing = 6;
} // namespace

EmptyDropZone::EmptyDropZone(QWidget* parent)
    : QWidget(parent)
    , m_scale(new AnimatedValue(1, this)) {
    setObjectName(QStringLiteral("emptyDropZone"));
    connect(m_scale, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    setFixedHeight(zoneHeight);
    setAccessibleName(dropText());
    setAccessibleDescription(pasteText());
    // A repaint is enough here, since paintEvent reads the theme afresh.
    connect(&AppSettings::shared(), &AppSettings::themeChanged, this, qOverload<>(&QWidget::update));
}

void EmptyDropZone::setTargeted(bool targeted) {
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_scale->springTo(targeted ? targetedScale : 1.0, SpringCurve(0.2, 0.825));
    // The accent colour shows at once, while the size follows with the spring.
    update();
}

qreal EmptyDropZone::scale() const {
    return m_scale->value();
}

void EmptyDropZone::paintEvent(QPaintEvent*) {
    const ShelfFileItemLook look = ShelfFileItemLook::forTheme(AppSettings::shared().theme());
    QPainter painter(this);
    if (const qreal scale = m_scale->value(); scale != 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // Scaling happens about the centre, not the top left corner: at 1.02 a zone 200 wide grows
        // 2 pixels on each side.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        paintZone(painter, look);
        return;
    }
    // At rest every empty shelf of a size shows the same picture: drawn once and shared.
    const qreal ratio = devicePixelRatioF();
    // Zones that look different must not share a key, so a new input to paintZone needs a place in
    // it. The targeted flag counts too, as the scale can still be 1 just after it flips.
    const QString key = QStringLiteral("brimvale-drop-zone %1x%2@%3 %4 %5 %6 %7 %8")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(look.isRetro())
                            .arg(m_targeted)
                            .arg(look.accent.rgba())
                            .arg(look.secondaryLabel.rgba())
                            .arg(look.font(12).key());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // Sized in device pixels: 200 by 80 at ratio 2 makes 400 by 160. Setting the ratio lets
        // paintZone keep working in widget units.
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter pen(&picture);
        pen.setRenderHint(QPainter::Antialiasing);
        paintZone(pen, look);
        // The painter has to release the pixmap before the cache takes its copy.
        pen.end();
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(0, 0, picture);
}

void EmptyDropZone::paintZone(QPainter& painter, const ShelfFileItemLook& look) const {
    const bool retro = look.isRetro();
    const QColor grey2 = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    const QColor border =
        m_targeted ? look.accent : ShelfFileItemLook::withOpacity(retro ? grey2 : look.secondaryLabel, 0.3);
    QPen pen(border, 1.5);
    // Dashes are measured in pen widths, so 5 / 1.5 gives dashes and gaps of 5 pixels.
    pen.setDashPattern({5 / 1.5, 5 / 1.5});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the stroke is not cut off at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (retro)
        painter.drawRect(frame);
    else
        painter.drawRoundedRect(frame, 8, 8);

    const QFont dropFont = look.font(12);
    const QFont pasteFont = look.monospacedFont(9);
    const int dropHeight = QFontMetrics(dropFont).height();
    const int pasteHeight = QFontMetrics(pasteFont).height();
    // Centres the whole column. With text heights of 15 and 11 it is 20 + 15 + 11 + 12 = 58 high,
    // and starts at (80 - 58) / 2 = 11.
    int y = (height() - (symbolSize + dropHeight + pasteHeight + 2 * spacing)) / 2;
    const QColor symbol = m_targeted ? look.accent : retro ? grey2 : look.secondaryLabel;
    ShelfFileItemLook::drawSymbol(painter, QStringLiteral("arrow.down.to.line"),
                                  QRectF((width() - symbolSize) / 2.0, y, symbolSize, symbolSize), symbol);
    y += symbolSize + spacing;
    painter.setFont(dropFont);
    painter.setPen(retro ? grey2 : look.secondaryLabel);
    painter.drawText(QRect(0, y, width(), dropHeight), Qt::AlignCenter, dropText());
    y += dropHeight + spacing;
    painter.setFont(pasteFont);
    painter.setPen(retro ? QColor::fromRgbF(0.4f, 0.4f, 0.4f) : look.secondaryLabel);
    painter.drawText(QRect(0, y, width(), pasteHeight), Qt::AlignCenter, pasteText());
}

// Pressing in the zone never moves the window.
void EmptyDropZone::mousePressEvent(QMouseEvent* event) {
    // QWidget's own handler would ignore the event and so pass it on to the parent.
    event->accept();
}

void EmptyDropZone::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void EmptyDropZone::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
