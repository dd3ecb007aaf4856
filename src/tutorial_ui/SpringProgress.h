#pragma once

#include "platform/FrameStepper.h"
#include "platform/SpringCurve.h"

#include <QObject>

// Progress from 0 to 1 along a spring, one frame at a time on the shared Scheduler, so the frames land
// on the manual clock in tests. Idle (no call pending) once the spring has settled or stopped.
class SpringProgress final : public QObject {
    Q_OBJECT
public:
    static constexpr int frameMs = FrameStepper::frameMs;

    explicit SpringProgress(QObject* parent = nullptr);
    ~SpringProgress() override;

    // Starts again from 0 along a spring of `response` seconds and `dampingFraction`.
    void start(double response, double dampingFraction);
    // Jumps to the end: changed() and finished() as after the last frame.
    void finish();
    // Stops where it is, without finished().
    void stop();

    // Above 1 while an underdamped spring overshoots.
    double value() const { return m_value; }
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void changed();
    void finished();

private:
    void frame(qint64 elapsedMs, bool last);

    SpringCurve m_curve{1, 1};
    FrameStepper m_frames;
    bool m_running = false;
    double m_value = 1;
};
