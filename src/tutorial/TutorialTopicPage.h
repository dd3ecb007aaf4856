#pragma once

#include "tutorial/TutorialTopic.h"

#include <QWidget>

class Demonstration;
class QPushButton;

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

Q_SIGNALS:
    void collapseRequested();
    void topicRequested(TutorialTopic topic);
    void doneRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TutorialTopic m_topic;
    Demonstration* m_demonstration = nullptr;
};

// Makes the demonstration of a topic, with its start state.
Demonstration* makeDemonstration(TutorialTopic topic, QWidget* parent);
