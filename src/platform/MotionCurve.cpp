/*
 * Gives an animation's progress for an elapsed time, from an easing curve or a spring; a spring's
 * duration is its settling time.
 */
#include "platform/MotionCurve.h"

#include <algorithm>

MotionCurve::MotionCurve(int durationMs, const QEasingCurve& curve, std::optional<SpringCurve> spring)
    : m_durationMs(durationMs)
    , m_curve(curve)
    , m_spring(std::move(spring)) {
}

MotionCurve MotionCurve::timed(int durationMs, const QEasingCurve& curve) {
    return MotionCurve(durationMs, curve, std::nullopt);
}

MotionCurve MotionCurve::sprung(const SpringCurve& spring) {
    return MotionCurve(spring.settleMs(), QEasingCurve(QEasingCurve::Linear), spring);
}

double MotionCurve::progressAt(qint64 elapsedMs) const {
    // Ends at exactly 1, and keeps a zero duration out of the division below once time starts at
    // 0.
    if (elapsedMs >= m_durationMs)
        return 1;
    if (m_spring)
        return m_spring->valueAt(double(elapsedMs) / 1000.0);
    return m_curve.valueForProgress(std::clamp(double(elapsedMs) / m_durationMs, 0.0, 1.0));
}
