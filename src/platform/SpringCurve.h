#pragma once

// The motion of a damped spring released from 0 towards 1, given as the platform's springs are:
// a response (the period of the undamped oscillation, in seconds) and a damping fraction (1 is
// critically damped; below 1 it overshoots).
class SpringCurve final {
public:
    SpringCurve(double response, double dampingFraction);

    // Progress at `seconds` after release; 1 once the motion has settled.
    double valueAt(double seconds) const;
    // When the remaining motion is below a thousandth of the distance.
    int settleMs() const;

private:
    double m_omega;
    double m_damping;
};
