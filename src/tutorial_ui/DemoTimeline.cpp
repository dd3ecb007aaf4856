#include "tutorial_ui/DemoTimeline.h"

#include "platform/SpringCurve.h"

#include <QEasingCurve>

#include <cmath>

DemoValue::DemoValue(double initial, QObject* parent)
    : QObject(parent)
    , m_from(initial)
    , m_to(initial)
    , m_value(initial) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &DemoValue::step);
}

void DemoValue::moveTo(double target, Motion motion) {
    if (target == m_to && !isMoving() && m_value == target)
        return;
    m_animation.stop();
    m_from = m_value;
    m_to = target;
    m_motion = motion;
    if (motion.kind == Motion::Kind::none || motion.seconds <= 0) {
        m_value = target;
        Q_EMIT changed();
        return;
    }
    int duration = int(std::lround(motion.seconds * 1000));
    QEasingCurve curve(QEasingCurve::Linear);
    switch (motion.kind) {
    case Motion::Kind::spring:
        duration = SpringCurve(motion.seconds, motion.damping).settleMs();
        break;
    case Motion::Kind::easeIn:
        curve = QEasingCurve(QEasingCurve::InCubic);
        break;
    case Motion::Kind::easeOut:
        curve = QEasingCurve(QEasingCurve::OutCubic);
        break;
    case Motion::Kind::easeInOut:
        curve = QEasingCurve(QEasingCurve::InOutCubic);
        break;
    case Motion::Kind::none:
        break;
    }
    m_animation.setEasingCurve(curve);
    m_animation.setDuration(std::max(1, duration));
    m_animation.start();
}

void DemoValue::settle() {
    if (!isMoving())
        return;
    m_animation.stop();
    m_value = m_to;
    Q_EMIT changed();
}

void DemoValue::step() {
    double progress = m_animation.currentValue().toDouble();
    if (m_motion.kind == Motion::Kind::spring)
        progress =
            SpringCurve(m_motion.seconds, m_motion.damping).valueAt(m_animation.currentTime() / 1000.0);
    m_value = m_from + (m_to - m_from) * progress;
    Q_EMIT changed();
}

DemoTimeline::DemoTimeline(QObject* parent)
    : QObject(parent) {
}

DemoTimeline::~DemoTimeline() {
    stop();
}

void DemoTimeline::at(double seconds, std::function<void()> step) {
    m_steps.push_back({int(std::lround(seconds * 1000)), std::move(step)});
    if (m_started) {
        Step& planned = m_steps.back();
        planned.call = Scheduler::shared().after(planned.ms, this, planned.fn);
    }
}

void DemoTimeline::start() {
    if (m_started)
        return;
    m_started = true;
    for (Step& step : m_steps)
        step.call = Scheduler::shared().after(step.ms, this, step.fn);
}

void DemoTimeline::stop() {
    Scheduler& scheduler = Scheduler::shared();
    for (const Step& step : m_steps) {
        if (step.call && scheduler.isPending(step.call))
            scheduler.cancel(step.call);
    }
    m_steps.clear();
    m_started = false;
}

int DemoTimeline::pendingCount() const {
    int pending = 0;
    for (const Step& step : m_steps)
        pending += step.call && Scheduler::shared().isPending(step.call) ? 1 : 0;
    return pending;
}
