#pragma once

#include "platform/SpringCurve.h"

#include <QEasingCurve>

#include <optional>

// The course of one move from 0 to 1: a timing curve over a fixed duration, or a spring until it has
// settled (and past 1 on the way while it overshoots).
class MotionCurve final {
public:
    static MotionCurve timed(int durationMs, const QEasingCurve& curve);
    static MotionCurve sprung(const SpringCurve& spring);

    int durationMs() const { return m_durationMs; }
    const std::optional<SpringCurve>& spring() const { return m_spring; }
    // Progress `elapsedMs` after the start; exactly 1 from the end of the duration on.
    double progressAt(qint64 elapsedMs) const;

private:
    MotionCurve(int durationMs, const QEasingCurve& curve, std::optional<SpringCurve> spring);

    int m_durationMs;
    QEasingCurve m_curve;
    std::optional<SpringCurve> m_spring;
};
