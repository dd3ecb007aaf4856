/*
 * Keeps the state of a progress ring and paints it on request. The setters store what they are
 * given and steer three animations: the drawn fraction, the fade of the cancel cross and the
 * endless spin. Each animation step emits changed(), on which the holder is to call paint(). A
 * percent without a value means an unknown fraction, and the ring then spins while it is shown.
 */
#include "shelf_ui/ProgressRingView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {
// Arc lengths are parts of the whole circle: 0.02 is 7.2 degrees, 0.3 is 108.
constexpr qreal minimumArc = 0.02;
constexpr qreal spinningArc = 0.3;
constexpr int fractionMs = 250;
constexpr int crossMs = 150;
constexpr int spinMs = 1000;
} // namespace

ProgressRingView::ProgressRingView(const RingStyle::Metrics& metrics, QObject* parent)
    : QObject(parent)
    , m_metrics(metrics)
    , m_drawnFraction(0)
    , m_cross(0) {
    connect(&m_drawnFraction, &AnimatedValue::changed, this, &ProgressRingView::changed);
    connect(&m_cross, &AnimatedValue::changed, this, &ProgressRingView::changed);
}

// Sets values directly instead of animating, so nothing of the previous job is seen running out.
void ProgressRingView::restart(std::optional<double> percent) {
    m_isHovering = false;
    m_rotation = 0;
    // updateSpin() leaves a running animation alone, so without this stop a ring that spins again
    // would carry on from its old angle.
    if (m_spin)
        m_spin->stop();
    m_cross.setImmediately(0);
    m_percent = percent;
    m_drawnFraction.setImmediately(percent.value_or(0));
    updateSpin();
    Q_EMIT changed();
}

// Takes a fraction, not a number up to 100: 0.5 is half the ring. A step from one known fraction
// to another glides; coming from unknown it jumps, because the drawn fraction was left at an old
// value. After 0.4, unknown and 0.6 the arc appears at 0.6 and does not sweep up from 0.4.
void ProgressRingView::setPercent(std::optional<double> percent) {
    const bool sameForm = percent.has_value() == m_percent.has_value();
    m_percent = percent;
    if (percent && sameForm)
        m_drawnFraction.animateTo(*percent, fractionMs, AnimatedValue::Curve::linear);
    else if (percent)
        m_drawnFraction.setImmediately(*percent);
    updateSpin();
    Q_EMIT changed();
}

void ProgressRingView::setFileCountLabel(const QString& text) {
    m_fileCountLabel = text;
    Q_EMIT changed();
}

void ProgressRingView::setShowsCancelOnHover(bool shows) {
    m_showsCancelOnHover = shows;
    updateCross();
}

void ProgressRingView::setHovering(bool hovering) {
    m_isHovering = hovering;
    updateCross();
}

// A ring starts as not shown, so one with an unknown fraction stands still until this is called
// with true.
void ProgressRingView::setShown(bool shown) {
    m_shown = shown;
    updateSpin();
}

// The cross needs both hovering and permission, so withdrawing the permission during a hover fades
// it out again.
void ProgressRingView::updateCross() {
    m_cross.animateTo(m_isHovering && m_showsCancelOnHover ? 1 : 0, crossMs, AnimatedValue::Curve::easeInOut);
}

// Brings the spin in line with m_shown and m_percent, and is called after either changes. Repeated
// calls do not restart a running spin.
void ProgressRingView::updateSpin() {
    const bool spins = m_shown && !m_percent;
    if (spins && !m_spin) {
        m_spin = std::make_unique<QVariantAnimation>();
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(spinMs);
        // Loops until stopped. 360 and 0 are the same angle, so the turn has no visible seam.
        m_spin->setLoopCount(-1);
        connect(m_spin.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_rotation = value.toDouble();
            Q_EMIT changed();
        });
    }
    if (spins && m_spin->state() != QAbstractAnimation::Running) {
        m_spin->start();
    } else if (!spins && m_spin && m_spin->state() != QAbstractAnimation::Stopped) {
        m_spin->stop();
        m_rotation = 0;
    }
}

void ProgressRingView::paint(QPainter& painter, QPointF centre, const RingStyle::Colors& colors) const {
    using RingStyle::withOpacity;
    const qreal d = m_metrics.diameter;
    const qreal line = m_metrics.lineWidth;
    const qreal cross = m_cross.value();

    RingStyle::strokeArc(painter, centre, d, line, withOpacity(colors.primary, 0.15), 0, 1, false);

    painter.save();
    // Ring and label fade out as the cross fades in: at 0.25 they have 75 % of the painter's
    // opacity and the cross 25 %. The track above is drawn before this and keeps its strength.
    painter.setOpacity(painter.opacity() * (1 - cross));
    if (m_percent) {
        // Keeps a job at 0 visible as a short arc, and the upper bound below stops a fraction over
        // 1 at the full circle.
        const qreal drawn = std::max(m_drawnFraction.value(), minimumArc);
        RingStyle::strokeArc(painter, centre, d, line, colors.accent, -90, std::min(drawn, 1.0), true);
    } else {
        RingStyle::strokeArc(painter, centre, d, line, withOpacity(colors.primary, 0.85), m_rotation,
                             spinningArc, true);
    }
    if (m_metrics.textPointSize > 0 && !m_fileCountLabel.isEmpty()) {
        // One line, shrinking to half its size before it is cut.
        // Sizes are in points of the screen, which are Qt's logical pixels.
        QFont font;
        font.setWeight(QFont::DemiBold);
        int size = qRound(m_metrics.textPointSize);
        font.setPixelSize(size);
        const qreal room = d;
        // A text size of 10 may go down to 5; a label still wider than the ring's diameter is then
        // cut with an ellipsis.
        while (size > qRound(m_metrics.textPointSize / 2) &&
               QFontMetricsF(font).horizontalAdvance(m_fileCountLabel) > room) {
            font.setPixelSize(--size);
        }
        painter.setFont(font);
        painter.setPen(withOpacity(colors.primary, 0.7));
        const QString text = QFontMetricsF(font).elidedText(m_fileCountLabel, Qt::ElideRight, room);
        painter.drawText(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d), Qt::AlignCenter, text);
    }
    painter.restore();

    if (cross > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * cross);
        RingStyle::drawSymbol(painter, QStringLiteral("xmark"), centre, m_metrics.crossPointSize,
                              withOpacity(colors.primary, 0.85));
        painter.restore();
    }
}
