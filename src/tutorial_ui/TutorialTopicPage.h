#pragma once

#include "tutorial_ui/TutorialTopic.h"

#include <QWidget>

class Demonstration;
class QPushButton;
class SpringProgress;

// The expanded page of a topic: header with progress dots, the demonstration slot, the description
// (with its numbered list, if any) and Previous / Next Topic (Done on the last topic).
class TutorialTopicPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int slotHeight = 250;

    TutorialTopicPage(TutorialTopic topic, QWidget* parent = nullptr);

    TutorialTopic topic() const { return m_topic; }
    // The demonstration playing in the slot; null for a topic that shows its text alone.
    Demonstration* demonstration() const { return m_demonstration; }

    // Takes the place of `previous`'s page in the same row: the progress dots spring over from it, and
    // this demonstration slides in from the trailing edge (`direction` > 0, else the leading edge) while
    // the picture of the old one slides out the other way.
    void arriveFrom(TutorialTopic previous, const QPixmap& leavingDemonstration, int direction);
    // The slide of the demonstration and the dots' spring.
    SpringProgress* slide() const { return m_slide; }
    SpringProgress* dots() const { return m_dots; }

Q_SIGNALS:
    void collapseRequested();
    void topicRequested(TutorialTopic topic);
    void doneRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TutorialTopic m_topic;
    Demonstration* m_demonstration = nullptr;
    class DemonstrationSlot* m_slot = nullptr;
    class ProgressDots* m_progressDots = nullptr;
    SpringProgress* m_slide = nullptr;
    SpringProgress* m_dots = nullptr;
};

// Shows `widget` at `opacity` (held within 0 and 1) until `endFade`, from when it is drawn directly again.
void fadeWidget(QWidget* widget, double opacity);
void endFade(QWidget* widget);
// The opacity `widget` is shown at; 1 when it does not fade.
double fadeOf(const QWidget* widget);

// Makes the demonstration of a topic, with its start state.
Demonstration* makeDemonstration(TutorialTopic topic, QWidget* parent);
