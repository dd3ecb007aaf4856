#pragma once

#include "tutorial_ui/TutorialTopic.h"

#include <QAbstractButton>

// The card of one topic in the browser's grid; clicking it opens or closes the topic's page.
class TutorialTopicCard final : public QAbstractButton {
    Q_OBJECT
public:
    TutorialTopicCard(TutorialTopic topic, bool isSelected, QWidget* parent = nullptr);

    TutorialTopic topic() const { return m_topic; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int measuredHeight(int width) const;

    TutorialTopic m_topic;
    bool m_selected;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};
