#pragma once

#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"

#include <QObject>

#include <functional>

// A number that springs to a new target, one frame every `frameMs` on the shared Scheduler; nothing is
// scheduled while it rests. A new move starts from the value shown at that moment.
class SpringMotion final {
public:
    static constexpr int frameMs = 16;

    // `onFrame` runs after every change of the value; `context` guards the scheduled frames.
    SpringMotion(const SpringCurve& spring, double initial, const QObject* context,
                 std::function<void()> onFrame);
    ~SpringMotion();
    SpringMotion(const SpringMotion&) = delete;
    SpringMotion& operator=(const SpringMotion&) = delete;

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isMoving() const { return m_call != 0; }

    void springTo(double target);
    void jumpTo(double target);

private:
    void stop();
    void frame();

    SpringCurve m_spring;
    const QObject* m_context;
    std::function<void()> m_onFrame;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_call = 0;
    qint64 m_startMs = 0;
    double m_from;
    double m_to;
    double m_value;
};
