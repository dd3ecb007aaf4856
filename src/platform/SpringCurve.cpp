/*
 * Evaluates the motion in closed form, so calls may come in any order; the constructor's clamps
 * keep both divisors above zero.
 */
#include "platform/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SpringCurve::SpringCurve(double response, double dampingFraction)
    : m_omega(2 * std::numbers::pi / std::max(response, 1e-3))
    , m_damping(std::clamp(dampingFraction, 0.01, 1.0)) {
}

double SpringCurve::valueAt(double t) const {
    if (t <= 0)
        return 0;
    if (t * 1000 >= settleMs())
        return 1;
    const double decay = std::exp(-m_damping * m_omega * t);
    if (m_damping >= 1.0)
        return 1 - decay * (1 + m_omega * t);
    const double omegaD = m_omega * std::sqrt(1 - m_damping * m_damping);
    return 1 - decay * (std::cos(omegaD * t) + (m_damping * m_omega / omegaD) * std::sin(omegaD * t));
}

int SpringCurve::settleMs() const {
    // The envelope exp(-damping * omega * t) falls to 1/1000 here: response 0.5 with damping 1
    // gives 550 ms.
    return int(std::ceil(1000 * std::log(1000.0) / (m_damping * m_omega)));
}
