/*
 * Drives timed callbacks as a chain of single scheduler calls, where each frame books the next one
 * until the elapsed time reaches the duration. The state of a sequence lives in a shared Run, held
 * by the pending call and, after start(), by the stepper too. Elapsed time is read from the
 * scheduler's monotonic clock, so a late frame skips ahead rather than stretching the sequence.
 */
#include "platform/FrameStepper.h"

#include <algorithm>

struct FrameStepper::Run {
    Scheduler* scheduler;
    const QObject* context;
    qint64 startMs;
    int durationMs;
    Frame onFrame;
    std::function<void()> onFinished;
    Scheduler::CallId call = 0;
    bool stopped = false;
};

FrameStepper::FrameStepper(const QObject* context)
    : m_context(context) {
}

FrameStepper::~FrameStepper() {
    stop();
}

void FrameStepper::start(int durationMs, Frame onFrame, std::function<void()> onFinished) {
    stop();
    m_run = begin(m_context, durationMs, std::move(onFrame), std::move(onFinished));
}

void FrameStepper::play(const QObject* context, int durationMs, Frame onFrame,
                        std::function<void()> onFinished) {
    begin(context, durationMs, std::move(onFrame), std::move(onFinished));
}

std::shared_ptr<FrameStepper::Run> FrameStepper::begin(const QObject* context, int durationMs, Frame onFrame,
                                                       std::function<void()> onFinished) {
    Scheduler& scheduler = Scheduler::shared();
    // A duration of 0 becomes 1 ms, so even then one frame runs, marked last, and onFinished can
    // follow.
    auto run = std::make_shared<Run>(Run{&scheduler, context, scheduler.monotonicMs(),
                                         durationMs == untilStopped ? untilStopped : std::max(1, durationMs),
                                         std::move(onFrame), std::move(onFinished)});
    schedule(run, 0);
    return run;
}

void FrameStepper::stop() {
    if (!m_run)
        return;
    m_run->stopped = true;
    // A test may have swapped the shared scheduler (and destroyed the old one) since the start.
    if (m_run->call && m_run->scheduler == &Scheduler::shared())
        m_run->scheduler->cancel(m_run->call);
    m_run->call = 0;
    m_run.reset();
}

bool FrameStepper::isRunning() const {
    return m_run && m_run->call != 0 && m_run->scheduler == &Scheduler::shared() &&
           m_run->scheduler->isPending(m_run->call);
}

void FrameStepper::lengthen(int durationMs) {
    if (isRunning() && m_run->durationMs != untilStopped)
        m_run->durationMs = std::max(m_run->durationMs, durationMs);
}

// With a duration of 40 ms, punctual frames come at 16, 32 and 40: the final wait is min(16, 40 -
// 32) = 8.
void FrameStepper::schedule(const std::shared_ptr<Run>& run, qint64 elapsedMs) {
    // The last frame lands exactly at the end.
    const qint64 wait =
        run->durationMs == untilStopped ? frameMs : std::min<qint64>(frameMs, run->durationMs - elapsedMs);
    // Each scheduled frame holds the run until it has run or been cancelled.
    run->call = run->scheduler->after(int(wait), run->context, [run] { frame(run); });
}

void FrameStepper::frame(std::shared_ptr<Run> run) {
    run->call = 0;
    const qint64 elapsed = run->scheduler->monotonicMs() - run->startMs;
    const bool last = run->durationMs != untilStopped && elapsed >= run->durationMs;
    // Booked before onFrame runs, so that a stop() inside the callback has a pending call to
    // cancel.
    if (!last)
        schedule(run, elapsed);
    if (run->onFrame)
        run->onFrame(elapsed, last);
    // onFrame may have called stop() or start(), which mark this run as stopped; the by-value
    // pointer keeps it alive until here.
    if (last && !run->stopped && run->onFinished)
        run->onFinished();
}
