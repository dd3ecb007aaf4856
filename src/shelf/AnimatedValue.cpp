/*
 * Moves one number towards a target with an animation that runs from 0 to 1. animateTo() and
 * springTo() choose the curve, begin() restarts the run from the present value, and step() turns
 * each tick into m_value and emits changed().
 */
#include "shelf/AnimatedValue.h"

AnimatedValue::AnimatedValue(double initial, QObject* parent)
    : QObject(parent)
    , m_from(initial)
    , m_to(initial)
    , m_value(initial) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &AnimatedValue::step);
}

void AnimatedValue::setImmediately(double value) {
    m_animation.stop();
    m_from = m_to = m_value = value;
    Q_EMIT changed();
}

void AnimatedValue::animateTo(double target, int durationMs, Curve curve) {
    // Compared with the target, not the present value, so repeating a request mid-move does not
    // restart it.
    if (target == m_to)
        return;
    m_spring.reset();
    m_animation.setEasingCurve(curve == Curve::linear ? QEasingCurve::Linear : QEasingCurve::InOutQuad);
    begin(target, durationMs);
}

void AnimatedValue::springTo(double target, const SpringCurve& spring) {
    if (target == m_to)
        return;
    m_spring = spring;
    m_animation.setEasingCurve(QEasingCurve::Linear);
    begin(target, spring.settleMs());
}

void AnimatedValue::begin(double target, int durationMs) {
    m_animation.stop();
    m_from = m_value;
    m_to = target;
    m_animation.setDuration(std::max(1, durationMs));
    m_animation.start();
}

void AnimatedValue::step() {
    // The spring takes elapsed seconds, hence the division of the milliseconds; it bypasses the
    // easing curve.
    const double progress = m_spring ? m_spring->valueAt(m_animation.currentTime() / 1000.0)
                                     : m_animation.currentValue().toDouble();
    m_value = m_from + (m_to - m_from) * progress;
    Q_EMIT changed();
}
