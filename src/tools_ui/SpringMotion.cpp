/*
 * Moves a number along a spring curve through a chain of single scheduled calls: springTo books
 * the first frame, and each frame books the next until the curve settles. The value comes from
 * elapsed time, so late frames skip ahead instead of slowing the motion.
 */
#include "tools_ui/SpringMotion.h"

#include <algorithm>

SpringMotion::SpringMotion(const SpringCurve& spring, double initial, const QObject* context,
                           std::function<void()> onFrame)
    : m_spring(spring)
    , m_context(context)
    , m_onFrame(std::move(onFrame))
    , m_from(initial)
    , m_to(initial)
    , m_value(initial) {
}

SpringMotion::~SpringMotion() {
    stop();
}

void SpringMotion::stop() {
    // A test may have swapped the shared scheduler (and destroyed the old one) since the move began.
    if (m_call && m_scheduler == &Scheduler::shared())
        m_scheduler->cancel(m_call);
    m_call = 0;
    m_scheduler = nullptr;
}

void SpringMotion::jumpTo(double target) {
    stop();
    m_from = m_to = m_value = target;
    if (m_onFrame)
        m_onFrame();
}

void SpringMotion::springTo(double target) {
    // Compared with the target, not the current value: repeating the target mid-move lets the
    // motion run on instead of restarting its clock.
    if (target == m_to)
        return;
    stop();
    m_from = m_value;
    m_to = target;
    m_scheduler = &Scheduler::shared();
    m_startMs = m_scheduler->monotonicMs();
    m_call = m_scheduler->after(frameMs, m_context, [this] { frame(); });
}

void SpringMotion::frame() {
    // This call is already spent; zero makes isMoving() false unless another frame is booked
    // below.
    m_call = 0;
    const qint64 elapsed = m_scheduler->monotonicMs() - m_startMs;
    const int settleMs = m_spring.settleMs();
    if (elapsed >= settleMs) {
        m_value = m_to;
        m_scheduler = nullptr;
    } else {
        // From 10 to 20, a curve value of 0.5 gives 15.
        m_value = m_from + (m_to - m_from) * m_spring.valueAt(elapsed / 1000.0);
        // The last frame lands exactly when the motion settles.
        m_call = m_scheduler->after(int(std::min<qint64>(frameMs, settleMs - elapsed)), m_context,
                                    [this] { frame(); });
    }
    // Runs last, so the callback sees the finished state and may itself call springTo.
    if (m_onFrame)
        m_onFrame();
}
