#pragma once

#include "platform/FrameStepper.h"
#include "platform/MotionCurve.h"
#include "platform/SpringCurve.h"

#include <QObject>
#include <QVariantAnimation>

#include <memory>
#include <optional>

// A number that moves to a new target over time, by a timing curve or a spring; views repaint on
// changed(). Every move starts from the value shown at that moment, afresh along its curve.
class AnimatedValue final : public QObject {
    Q_OBJECT
public:
    enum class Curve { linear, easeIn, easeOut, easeInOut };
    // What paces the frames: Qt's animation timer, or the FrameStepper on the shared Scheduler, whose
    // manual clock lets tests look at any moment of a move. Either way nothing ticks while the value
    // stands still.
    enum class Clock { animationTimer, scheduler };
    // Frames on the Scheduler's clock come this often.
    static constexpr int frameMs = FrameStepper::frameMs;

    explicit AnimatedValue(double initial, QObject* parent = nullptr, Clock clock = Clock::animationTimer);
    ~AnimatedValue() override;

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isMoving() const;
    void setImmediately(double value);
    // Nothing happens when the value already heads for `target`.
    void animateTo(double target, int durationMs, Curve curve);
    void springTo(double target, const SpringCurve& spring);
    // Starts a move even towards the target it already heads for.
    void moveTo(double target, const MotionCurve& curve);

Q_SIGNALS:
    void changed();

private:
    void stop();
    void step();
    void frame(qint64 elapsedMs, bool last);

    const Clock m_clock;
    std::unique_ptr<QVariantAnimation> m_animation;
    FrameStepper m_frames;
    std::optional<MotionCurve> m_curve;
    double m_from;
    double m_to;
    double m_value;
};
