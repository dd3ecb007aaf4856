#pragma once

#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <optional>

// A number that moves to a new target over time, by a timing curve or a spring; views repaint on
// changed(). Starting a new move begins at the value shown at that moment.
class AnimatedValue final : public QObject {
    Q_OBJECT
public:
    enum class Curve { linear, easeIn, easeOut, easeInOut };
    // What paces the frames: Qt's animation timer, or the shared Scheduler, whose manual clock lets
    // tests look at any moment of a move. Either way nothing ticks while the value stands still.
    enum class Clock { animationTimer, scheduler };
    // Frames on the Scheduler's clock come this often.
    static constexpr int frameMs = 16;

    explicit AnimatedValue(double initial, QObject* parent = nullptr, Clock clock = Clock::animationTimer);
    ~AnimatedValue() override;

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isMoving() const;
    void setImmediately(double value);
    void animateTo(double target, int durationMs, Curve curve);
    void springTo(double target, const SpringCurve& spring);

Q_SIGNALS:
    void changed();

private:
    void begin(double target, int durationMs);
    void stop();
    void step();
    void tick();
    double progressAt(qint64 elapsedMs) const;

    const Clock m_clock;
    QVariantAnimation m_animation;
    std::optional<SpringCurve> m_spring;
    QEasingCurve m_curve;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_tick = 0;
    qint64 m_startMs = 0;
    int m_durationMs = 0;
    double m_from;
    double m_to;
    double m_value;
};
