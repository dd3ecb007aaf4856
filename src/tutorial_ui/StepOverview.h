#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;
class TutorialBadge;

// The tray item lights up with its count, then two shelves spring into view beside two badges.
class StepOverview final : public Demonstration {
    Q_OBJECT
public:
    explicit StepOverview(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    MiniShelf* m_work;
    MiniShelf* m_assets;
    TutorialBadge* m_keep;
    TutorialBadge* m_organize;
};
