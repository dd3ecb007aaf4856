#pragma once

#include <QEasingCurve>

// The platform's standard timing curves, as cubic Béziers from (0, 0) to (1, 1).
namespace TimingCurve {
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
} // namespace TimingCurve
