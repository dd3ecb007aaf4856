#pragma once

#include <QEasingCurve>

// Every timing curve an animation here uses, each from (0, 0) to (1, 1); pick one of these rather
// than writing another.
namespace TimingCurve {
QEasingCurve linear();

// The platform's standard curves, as cubic Béziers: the shelf window's moves and the tuck slides.
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();

// Plain powers of the progress: t² for the file list's hover and drag fades, t³ for the tutorial's
// scenes. Their in-out forms join the two halves at the middle.
QEasingCurve quadraticIn();
QEasingCurve quadraticOut();
QEasingCurve quadraticInOut();
QEasingCurve cubicIn();
QEasingCurve cubicOut();
QEasingCurve cubicInOut();
} // namespace TimingCurve
