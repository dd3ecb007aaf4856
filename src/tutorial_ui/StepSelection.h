#pragma once

#include "tutorial_ui/Demonstration.h"

class SelectionShelfCard;
class TutorialBadge;
class TutorialKeyCap;

// A click, Shift to extend, Ctrl+A for all, Space for Quick Look, then the selection lifts for a drag.
class StepSelection final : public Demonstration {
    Q_OBJECT
public:
    explicit StepSelection(QWidget* parent = nullptr);

    static constexpr int rowCount = 5;

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    void select(QSet<int> rows, Motion motion);

    SelectionShelfCard* m_card;
    TutorialKeyCap* m_shift;
    TutorialKeyCap* m_ctrl;
    TutorialKeyCap* m_a;
    TutorialKeyCap* m_space;
    TutorialBadge* m_drag;
    TutorialBadge* m_menus;
};
