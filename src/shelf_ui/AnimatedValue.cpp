/*
 * Moves a number towards a target on one of two clocks, chosen at construction. animateTo and
 * springTo only choose the shape of the move; begin stops the old one, takes the value shown now
 * as the new start and starts the clock. Each frame arrives in step or tick, which turns elapsed
 * time into progress through progressAt, stores the result and emits changed.
 */
#include "shelf_ui/AnimatedValue.h"

#include "platform/TimingCurve.h"

#include <algorithm>

namespace {
QEasingCurve easingOf(AnimatedValue::Curve curve) {
    switch (curve) {
    case AnimatedValue::Curve::linear:
        return QEasingCurve(QEasingCurve::Linear);
    case AnimatedValue::Curve::easeIn:
        return TimingCurve::easeIn();
    case AnimatedValue::Curve::easeOut:
        return TimingCurve::easeOut();
    case AnimatedValue::Curve::easeInOut:
        return TimingCurve::easeInOut();
    }
    return QEasingCurve(QEasingCurve::Linear);
}
} // namespace

AnimatedValue::AnimatedValue(double initial, QObject* parent, Clock clock)
    : QObject(parent)
    , m_clock(clock)
    , m_from(initial)
    , m_to(initial)
    , m_value(initial) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &AnimatedValue::step);
}

AnimatedValue::~AnimatedValue() {
    stop();
}

bool AnimatedValue::isMoving() const {
    if (m_clock == Clock::animationTimer)
        return m_animation.state() == QAbstractAnimation::Running;
    // The pointers are compared first, so isPending is never called on a scheduler that has been
    // replaced.
    return m_tick != 0 && m_scheduler == &Scheduler::shared() && m_scheduler->isPending(m_tick);
}

void AnimatedValue::setImmediately(double value) {
    stop();
    m_from = m_to = m_value = value;
    Q_EMIT changed();
}

void AnimatedValue::animateTo(double target, int durationMs, Curve curve) {
    // The test is against the target, not the shown value: asking again for 1 while the value
    // passes 0.4 lets the running move go on.
    if (target == m_to)
        return;
    m_spring.reset();
    m_curve = easingOf(curve);
    begin(target, durationMs);
}

void AnimatedValue::springTo(double target, const SpringCurve& spring) {
    if (target == m_to)
        return;
    m_spring = spring;
    m_curve = QEasingCurve(QEasingCurve::Linear);
    begin(target, spring.settleMs());
}

void AnimatedValue::begin(double target, int durationMs) {
    stop();
    m_from = m_value;
    m_to = target;
    // At least 1 ms, because progressAt divides by this.
    m_durationMs = std::max(1, durationMs);
    if (m_clock == Clock::animationTimer) {
        m_animation.setEasingCurve(m_curve);
        m_animation.setDuration(m_durationMs);
        m_animation.start();
        return;
    }
    m_scheduler = &Scheduler::shared();
    m_startMs = m_scheduler->monotonicMs();
    m_tick = m_scheduler->after(std::min(frameMs, m_durationMs), this, [this] { tick(); });
}

void AnimatedValue::stop() {
    m_animation.stop();
    // A test may have swapped the shared scheduler (and destroyed the old one) since the move began.
    if (m_tick && m_scheduler == &Scheduler::shared())
        m_scheduler->cancel(m_tick);
    m_tick = 0;
}

double AnimatedValue::progressAt(qint64 elapsedMs) const {
    // A spring takes seconds and is not clamped, so where it passes 1 the value passes its target.
    // A timing curve takes a share of the duration: 50 of 200 ms is 0.25.
    if (m_spring)
        return m_spring->valueAt(double(elapsedMs) / 1000.0);
    return m_curve.valueForProgress(std::clamp(double(elapsedMs) / m_durationMs, 0.0, 1.0));
}

void AnimatedValue::step() {
    m_value = m_from + (m_to - m_from) * progressAt(m_animation.currentTime());
    Q_EMIT changed();
}

void AnimatedValue::tick() {
    m_tick = 0;
    const qint64 elapsed = m_scheduler->monotonicMs() - m_startMs;
    const bool done = elapsed >= m_durationMs;
    m_value = done ? m_to : m_from + (m_to - m_from) * progressAt(elapsed);
    // The last frame lands exactly at the end; after it nothing is scheduled until the next move.
    if (!done)
        m_tick = m_scheduler->after(int(std::min<qint64>(frameMs, m_durationMs - elapsed)), this,
                                    [this] { tick(); });
    // Sent last, so a slot that starts another move finds the next tick already stored in m_tick,
    // where stop can cancel it.
    Q_EMIT changed();
}
