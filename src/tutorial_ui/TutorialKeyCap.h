#pragma once

#include "tutorial_ui/DemoTimeline.h"
#include "tutorial_ui/MockView.h"

// A keyboard key with its legend; pressed, it is tinted and a little smaller.
class TutorialKeyCap final : public MockView {
    Q_OBJECT
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(bool active READ active)
public:
    TutorialKeyCap(QString label, QColor accent, qreal minWidth, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    bool active() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QString m_label;
    QColor m_accent;
    qreal m_minWidth;
    bool m_active = false;
    DemoValue m_press{0};
};
