#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;
class TutorialKeyCap;

// A hot key is pressed, rings spread from the pointer, and a shelf flies onto it and shows its files.
class StepFlyingHotkey final : public Demonstration {
    Q_OBJECT
public:
    explicit StepFlyingHotkey(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QPointF pointer() const;

    MiniShelf* m_shelf;
    TutorialKeyCap* m_control;
    TutorialKeyCap* m_one;
};
