#pragma once

#include "platform/AnimatedValue.h"
#include "platform/Scheduler.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

// How a change is shown: at once, along a spring (response and damping fraction) or an easing curve.
struct Motion final {
    enum class Kind { none, spring, easeIn, easeOut, easeInOut };
    Kind kind = Kind::none;
    double seconds = 0; // the duration of a curve; the response of a spring
    double damping = 1;

    static Motion none() { return {}; }
    static Motion spring(double response, double dampingFraction) {
        return {Kind::spring, response, dampingFraction};
    }
    static Motion easeIn(double seconds) { return {Kind::easeIn, seconds, 1}; }
    static Motion easeOut(double seconds) { return {Kind::easeOut, seconds, 1}; }
    static Motion easeInOut(double seconds) { return {Kind::easeInOut, seconds, 1}; }
};

// A number shown on screen that moves to each new target with the change's motion, in frames on the
// shared Scheduler like the script itself. The target is the state; the value is what is drawn at this
// moment.
class DemoValue final : public QObject {
    Q_OBJECT
public:
    explicit DemoValue(double initial, QObject* parent = nullptr);

    double target() const { return m_value->target(); }
    double value() const { return m_value->value(); }
    void moveTo(double target, Motion motion);
    // Ends a running move at its target.
    void settle();
    bool isMoving() const { return m_value->isMoving(); }

Q_SIGNALS:
    void changed();

private:
    AnimatedValue* m_value;
};

// The script of a demonstration: steps planned for their times from the start, run by the shared
// Scheduler on the main thread. Stopping drops every step that has not run.
class DemoTimeline final : public QObject {
    Q_OBJECT
public:
    explicit DemoTimeline(QObject* parent = nullptr);
    ~DemoTimeline() override;

    // `seconds` after start(); steps planned before start() wait for it.
    void at(double seconds, std::function<void()> step);
    void start();
    void stop();
    // Steps planned and not yet run.
    int pendingCount() const;

private:
    struct Step {
        int ms;
        std::function<void()> fn;
        Scheduler::CallId call = 0;
    };
    std::vector<Step> m_steps;
    bool m_started = false;
};
