#pragma once

#include "platform/AnimatedValue.h"
#include "shelf_ui/RingStyle.h"

#include <QObject>
#include <QString>
#include <QVariantAnimation>

#include <memory>
#include <optional>

class QPainter;

// The running ring: a track, the arc of the job's fraction (or a spinning arc while the fraction is
// unknown), the file text, and the cancel cross that replaces them while hovered. Painted by the view
// that holds it; changed() asks for a repaint.
class ProgressRingView final : public QObject {
    Q_OBJECT
public:
    ProgressRingView(const RingStyle::Metrics& metrics, QObject* parent = nullptr);

    // Back to a new ring: no hover, no rotation, the fraction shown at once.
    void restart(std::optional<double> percent);
    void setPercent(std::optional<double> percent);
    std::optional<double> percent() const { return m_percent; }
    void setFileCountLabel(const QString& text);
    void setShowsCancelOnHover(bool shows);
    void setHovering(bool hovering);
    bool isHovering() const { return m_isHovering; }
    qreal rotation() const { return m_rotation; }
    // Shown while the view is on screen; a hidden ring does not spin.
    void setShown(bool shown);

    void paint(QPainter& painter, QPointF centre, const RingStyle::Colors& colors) const;

Q_SIGNALS:
    void changed();

private:
    void updateCross();
    void updateSpin();

    RingStyle::Metrics m_metrics;
    std::optional<double> m_percent;
    QString m_fileCountLabel;
    bool m_showsCancelOnHover = true;
    bool m_isHovering = false;
    bool m_shown = false;
    qreal m_rotation = 0;
    AnimatedValue m_drawnFraction;
    AnimatedValue m_cross;
    // Made when the ring first spins: most rings never do.
    std::unique_ptr<QVariantAnimation> m_spin;
};
