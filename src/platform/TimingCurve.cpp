/*
 * Builds a fresh easing curve on each call, either from Qt's built-in types or from a single cubic
 * Bézier segment.
 */
#include "platform/TimingCurve.h"

#include <QPointF>

namespace {
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself, so one segment ending at (1, 1) covers the whole
    // progress.
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

namespace TimingCurve {
QEasingCurve linear() {
    return QEasingCurve(QEasingCurve::Linear);
}

QEasingCurve easeIn() {
    return bezier(QPointF(0.42, 0), QPointF(1, 1));
}

QEasingCurve easeOut() {
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

QEasingCurve easeInOut() {
    // The control points mirror each other about (0.5, 0.5), so half the time gives half the
    // progress.
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}

QEasingCurve quadraticIn() {
    return QEasingCurve(QEasingCurve::InQuad);
}

QEasingCurve quadraticOut() {
    return QEasingCurve(QEasingCurve::OutQuad);
}

QEasingCurve quadraticInOut() {
    return QEasingCurve(QEasingCurve::InOutQuad);
}

QEasingCurve cubicIn() {
    return QEasingCurve(QEasingCurve::InCubic);
}

QEasingCurve cubicOut() {
    return QEasingCurve(QEasingCurve::OutCubic);
}

QEasingCurve cubicInOut() {
    return QEasingCurve(QEasingCurve::InOutCubic);
}
} // namespace TimingCurve
