#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;

// A screen flashes, its screenshot's thumbnail pops up, and the picture lands in the "Screenshots" shelf.
class StepScreenshot final : public Demonstration {
    Q_OBJECT
public:
    explicit StepScreenshot(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QRectF screenRect() const;
    void paintScene(QPainter& painter);

    MiniShelf* m_shelf;
};
