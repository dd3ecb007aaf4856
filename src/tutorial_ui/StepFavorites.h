#pragma once

#include "tutorial_ui/Demonstration.h"

class TutorialBadge;

// The star menu pins a zip and a flatten favourite to a shelf; the zip button runs and turns green,
// then its right-click menu opens.
class StepFavorites final : public Demonstration {
    Q_OBJECT
public:
    explicit StepFavorites(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QRectF cardRect() const;
    void paintCard(QPainter& painter);
    void paintMenus(QPainter& painter);

    TutorialBadge* m_star;
    TutorialBadge* m_rightClick;
};
