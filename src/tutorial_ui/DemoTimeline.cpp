/*
 * Runs the tutorial's demonstrations: values that glide to their targets, and a script of timed
 * steps. DemoValue turns a Motion into a curve for its AnimatedValue and passes on its change
 * signal. DemoTimeline stores steps until start() hands them to the shared Scheduler, and keeps
 * the call ids so that stop() can cancel what has not run.
 */
#include "tutorial_ui/DemoTimeline.h"

#include "platform/MotionCurve.h"
#include "platform/SpringCurve.h"
#include "platform/TimingCurve.h"

#include <cmath>

DemoValue::DemoValue(double initial, QObject* parent)
    : QObject(parent)
    , m_value(new AnimatedValue(initial, this, AnimatedValue::Clock::scheduler)) {
    connect(m_value, &AnimatedValue::changed, this, &DemoValue::changed);
}

void DemoValue::moveTo(double target, Motion motion) {
    // Skipped only when at rest on the target.
    if (target == this->target() && !isMoving() && value() == target)
        return;
    if (motion.kind == Motion::Kind::none || motion.seconds <= 0) {
        m_value->setImmediately(target);
        return;
    }
    // Easing curves take whole milliseconds, so 0.35 seconds become 350; the spring takes its
    // response in seconds.
    const int ms = int(std::lround(motion.seconds * 1000));
    switch (motion.kind) {
    case Motion::Kind::spring:
        m_value->moveTo(target, MotionCurve::sprung(SpringCurve(motion.seconds, motion.damping)));
        return;
    case Motion::Kind::easeIn:
        m_value->moveTo(target, MotionCurve::timed(ms, TimingCurve::cubicIn()));
        return;
    case Motion::Kind::easeOut:
        m_value->moveTo(target, MotionCurve::timed(ms, TimingCurve::cubicOut()));
        return;
    case Motion::Kind::easeInOut:
        m_value->moveTo(target, MotionCurve::timed(ms, TimingCurve::cubicInOut()));
        return;
    // Handled above; listed to complete the switch.
    case Motion::Kind::none:
        return;
    }
}

void DemoValue::settle() {
    if (isMoving())
        m_value->setImmediately(target());
}

DemoTimeline::DemoTimeline(QObject* parent)
    : QObject(parent) {
}

DemoTimeline::~DemoTimeline() {
    // The steps' functions may refer to objects that go away with the demonstration, so none may
    // stay scheduled.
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
    // A second start would schedule the steps twice.
    if (m_started)
        return;
    m_started = true;
    for (Step& step : m_steps)
        step.call = Scheduler::shared().after(step.ms, this, step.fn);
}

void DemoTimeline::stop() {
    Scheduler& scheduler = Scheduler::shared();
    for (const Step& step : m_steps) {
        // An id of 0 means not scheduled yet; steps that have run are no longer pending.
        if (step.call && scheduler.isPending(step.call))
            scheduler.cancel(step.call);
    }
    // The script is gone after a stop: steps must be planned again before the next start().
    m_steps.clear();
    m_started = false;
}

int DemoTimeline::pendingCount() const {
    int pending = 0;
    // Steps still waiting for start() have no call and are not counted.
    for (const Step& step : m_steps)
        pending += step.call && Scheduler::shared().isPending(step.call) ? 1 : 0;
    return pending;
}
