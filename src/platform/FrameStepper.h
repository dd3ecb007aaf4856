#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

// The frames of every animation, on the shared Scheduler so tests step them on the manual clock: one
// every `frameMs` from a start, the last exactly when the duration has passed. Nothing is scheduled
// before a start, after the last frame or after a stop.
class FrameStepper final {
public:
    static constexpr int frameMs = 16;
    // A duration for frames that go on until stop().
    static constexpr int untilStopped = -1;
    // Runs at each frame with the time since the start; `last` at the final one.
    using Frame = std::function<void(qint64 elapsedMs, bool last)>;

    // `context` guards the scheduled frames: once it is gone, no frame runs.
    explicit FrameStepper(const QObject* context);
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // Starts afresh (a running sequence stops first). The next frame is already scheduled while
    // `onFrame` runs, which may stop or start the stepper again; `onFinished` runs after the last
    // frame unless that frame stopped or restarted it.
    void start(int durationMs, Frame onFrame, std::function<void()> onFinished = {});
    void stop();
    bool isRunning() const;
    // Moves the end of a running sequence to `durationMs` after its start, when that is later; the
    // frames keep their pace and the last still lands exactly at the new end.
    void lengthen(int durationMs);

    // A sequence nobody stops: it keeps itself until its last frame, or until `context` is gone.
    static void play(const QObject* context, int durationMs, Frame onFrame,
                     std::function<void()> onFinished = {});

private:
    struct Run;
    static void schedule(const std::shared_ptr<Run>& run, qint64 elapsedMs);
    static void frame(std::shared_ptr<Run> run);
    static std::shared_ptr<Run> begin(const QObject* context, int durationMs, Frame onFrame,
                                      std::function<void()> onFinished);

    const QObject* m_context;
    std::shared_ptr<Run> m_run;
};
