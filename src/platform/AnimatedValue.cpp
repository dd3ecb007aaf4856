/*
 * Moves a number by mapping elapsed time through a curve to a share of the way from m_from to
 * m_to. Both clocks end in the same formula, step for Qt's animation and frame for the
 * FrameStepper, and each emits changed(). animateTo and springTo only choose the curve; moveTo
 * stops the running move and starts the new one.
 */
#include "platform/AnimatedValue.h"

#include "platform/TimingCurve.h"

#include <algorithm>

namespace {
QEasingCurve easingOf(AnimatedValue::Curve curve) {
    switch (curve) {
    case AnimatedValue::Curve::linear:
        return TimingCurve::linear();
    case AnimatedValue::Curve::easeIn:
        return TimingCurve::easeIn();
    case AnimatedValue::Curve::easeOut:
        return TimingCurve::easeOut();
    case AnimatedValue::Curve::easeInOut:
        return TimingCurve::easeInOut();
    }
    return TimingCurve::linear();
}
} // namespace

AnimatedValue::AnimatedValue(double initial, QObject* parent, Clock clock)
    : QObject(parent)
    , m_clock(clock)
    , m_frames(this)
    , m_from(initial)
    , m_to(initial)
    , m_value(initial) {
}

AnimatedValue::~AnimatedValue() {
    stop();
}

bool AnimatedValue::isMoving() const {
    if (m_clock == Clock::animationTimer)
        return m_animation && m_animation->state() == QAbstractAnimation::Running;
    return m_frames.isRunning();
}

// changed() is emitted even when the value stays the same.
void AnimatedValue::setImmediately(double value) {
    stop();
    m_from = m_to = m_value = value;
    Q_EMIT changed();
}

void AnimatedValue::animateTo(double target, int durationMs, Curve curve) {
    if (target == m_to)
        return;
    moveTo(target, MotionCurve::timed(std::max(1, durationMs), easingOf(curve)));
}

void AnimatedValue::springTo(double target, const SpringCurve& spring) {
    if (target == m_to)
        return;
    moveTo(target, MotionCurve::sprung(spring));
}

void AnimatedValue::moveTo(double target, const MotionCurve& curve) {
    stop();
    // Starting from the shown value avoids a jump: a move from 0 to 10 turned back at 4 runs from
    // 4 to 0. Start, target and curve are set before the clock starts, because the first step may
    // come from within start() and reads all three.
    m_from = m_value;
    m_to = target;
    m_curve = curve;
    const int durationMs = std::max(1, curve.durationMs());
    if (m_clock == Clock::animationTimer) {
        // Most values never move: their animation is made on the first move.
        if (!m_animation) {
            m_animation = std::make_unique<QVariantAnimation>();
            // The 0 to 1 range only makes the animation tick; step ignores that number and reads
            // the current time, so the easing comes from m_curve alone.
            m_animation->setStartValue(0.0);
            m_animation->setEndValue(1.0);
            connect(m_animation.get(), &QVariantAnimation::valueChanged, this, &AnimatedValue::step);
        }
        m_animation->setDuration(durationMs);
        m_animation->start();
        return;
    }
    m_frames.start(durationMs, [this](qint64 elapsedMs, bool last) { frame(elapsedMs, last); });
}

void AnimatedValue::stop() {
    if (m_animation)
        m_animation->stop();
    m_frames.stop();
}

void AnimatedValue::step() {
    m_value = m_from + (m_to - m_from) * m_curve->progressAt(m_animation->currentTime());
    Q_EMIT changed();
}

void AnimatedValue::frame(qint64 elapsedMs, bool last) {
    // The last frame lands exactly on the target.
    m_value = last ? m_to : m_from + (m_to - m_from) * m_curve->progressAt(elapsedMs);
    Q_EMIT changed();
}
