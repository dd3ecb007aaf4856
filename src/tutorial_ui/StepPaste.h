#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;
class TutorialBadge;
class TutorialKeyCap;

// Two badges say what the clipboard becomes, Ctrl+V is pressed, and a text file lands on the shelf.
class StepPaste final : public Demonstration {
    Q_OBJECT
public:
    explicit StepPaste(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    TutorialBadge* m_text;
    TutorialBadge* m_images;
    MiniShelf* m_shelf;
    TutorialKeyCap* m_modifier;
    TutorialKeyCap* m_v;
};
