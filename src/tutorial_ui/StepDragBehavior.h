#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;
class TutorialKeyCap;

// Copy is the saved default; a file is dragged towards a folder and holding Alt turns this one drag
// into a move.
class StepDragBehavior final : public Demonstration {
    Q_OBJECT
public:
    explicit StepDragBehavior(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    void paintSettings(QPainter& painter);
    void paintScene(QPainter& painter);
    QRectF settingsRect() const;

    MiniShelf* m_shelf;
    TutorialKeyCap* m_alt;
};
