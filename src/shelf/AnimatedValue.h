#pragma once

#include "platform/SpringCurve.h"

#include <QObject>
#include <QVariantAnimation>

#include <optional>

// A number that moves to a new target over time, by a timing curve or a spring; views repaint on
// changed(). Starting a new move begins at the value shown at that moment.
class AnimatedValue final : public QObject {
    Q_OBJECT
public:
    enum class Curve { linear, easeInOut };

    explicit AnimatedValue(double initial, QObject* parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_to; }
    void setImmediately(double value);
    void animateTo(double target, int durationMs, Curve curve);
    void springTo(double target, const SpringCurve& spring);

Q_SIGNALS:
    void changed();

private:
    void begin(double target, int durationMs);
    void step();

    QVariantAnimation m_animation;
    std::optional<SpringCurve> m_spring;
    double m_from;
    double m_to;
    double m_value;
};
