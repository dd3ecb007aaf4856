/*
 * Draws a keyboard key whose look follows one press value between 0 and 1. setActive() sends that
 * value to its end on a spring, each change asks for a repaint, and paintContent() derives scale,
 * shadow, fill and outline from it. active() switches at once, ahead of the picture.
 */
#include "tutorial_ui/TutorialKeyCap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QFont legendFont() {
    return TutorialColors::roundedFont(13, QFont::DemiBold);
}
} // namespace

TutorialKeyCap::TutorialKeyCap(QString label, QColor accent, qreal minWidth, QWidget* parent)
    : MockView(parent)
    , m_label(std::move(label))
    , m_accent(std::move(accent))
    , m_minWidth(minWidth) {
    connect(&m_press, &DemoValue::changed, this, qOverload<>(&QWidget::update));
}

void TutorialKeyCap::setActive(bool active) {
    // Repeating the current state must not start the spring again.
    if (active == m_active)
        return;
    m_active = active;
    m_press.moveTo(active ? 1 : 0, Motion::spring(0.18, 0.8));
    update();
}

QSize TutorialKeyCap::sizeHint() const {
    // 16 pads the legend; the further 4 and 8 are the margins paintContent() takes off around the
    // cap, the larger part below for the shadow.
    const qreal width = std::max(m_minWidth, MockPaint::textWidth(m_label, legendFont())) + 16;
    return QSize(int(std::ceil(width)) + 4, 28 + 8);
}

void TutorialKeyCap::paintContent(QPainter& painter, const QRectF& content) {
    // The spring may overshoot, which would push the scale and alphas out of their ranges.
    const double press = std::clamp(m_press.value(), 0.0, 1.0);
    const QRectF cap = content.adjusted(2, 2, -2, -6);
    const qreal scale = 1 - 0.08 * press;
    painter.save();
    painter.translate(cap.center());
    painter.scale(scale, scale);
    painter.translate(-cap.center());
    const QColor primary = TutorialColors::primary();
    MockPaint::shadow(painter, cap, 7, QColor(0, 0, 0, int(255 * (0.06 + 0.08 * press))), 4, {0, 2});
    auto mix = [press](const QColor& a, const QColor& b) { return TutorialColors::mix(a, b, press); };
    // Alpha is blended too: from opaque white to an opaque accent at 0.28, half a press gives
    // 0.64.
    MockPaint::roundedRect(painter, cap, 7,
                           mix(QColor::fromRgbF(1, 1, 1, 1), TutorialColors::withOpacity(m_accent, 0.28)));
    // A second pass lays a faint film over the fill, gone at full press, and draws the outline.
    MockPaint::roundedRect(
        painter, cap, 7, TutorialColors::withOpacity(primary, 0.08 * (1 - press)),
        mix(TutorialColors::withOpacity(primary, 0.06), TutorialColors::withOpacity(m_accent, 0.45)));
    MockPaint::text(painter, cap, m_label, legendFont(), primary, Qt::AlignCenter);
    painter.restore();
}
