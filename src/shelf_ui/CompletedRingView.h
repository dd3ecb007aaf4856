#pragma once

#include "shelf_ui/RingStyle.h"

#include <QColor>
#include <QString>

class QPainter;

// The finished ring: a full circle in one colour with a symbol inside (a check or a cross).
struct CompletedRingView final {
    QColor color;
    QString symbol;

    void paint(QPainter& painter, QPointF centre, const RingStyle::Metrics& metrics) const;
};
