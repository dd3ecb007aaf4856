#pragma once

#include "tutorial_ui/Demonstration.h"

class SelectionShelfCard;
class TutorialBadge;

// Three of four files are selected, the tool menu for them opens, and its highlight walks down.
class StepActions final : public Demonstration {
    Q_OBJECT
public:
    explicit StepActions(QWidget* parent = nullptr);

    struct Action {
        QString title;
        QString symbol;
        NamedColor colour;
    };
    static const QList<Action>& actions();

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QRectF menuRect() const;

    SelectionShelfCard* m_card;
    TutorialBadge* m_badge;
};
