#include "platform/TimingCurve.h"

#include <QPointF>

namespace {
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

namespace TimingCurve {
QEasingCurve easeIn() {
    return bezier(QPointF(0.42, 0), QPointF(1, 1));
}

QEasingCurve easeOut() {
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

QEasingCurve easeInOut() {
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}
} // namespace TimingCurve
