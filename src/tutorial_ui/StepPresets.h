#pragma once

#include "tutorial_ui/Demonstration.h"

class TutorialBadge;
class TutorialSettingChip;

// A preset name is typed into the save popover of a converter window and joins the presets, selected,
// while the setting chips take its values.
class StepPresets final : public Demonstration {
    Q_OBJECT
public:
    explicit StepPresets(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QRectF windowRect() const;
    void paintWindow(QPainter& painter);
    void paintPopover(QPainter& painter);

    TutorialSettingChip* m_format;
    TutorialSettingChip* m_quality;
    TutorialSettingChip* m_output;
    TutorialSettingChip* m_rename;
    TutorialBadge* m_apply;
    TutorialBadge* m_renameBadge;
};
