#pragma once

#include "tutorial/TutorialTopic.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class TutorialTopicPage;

// The topic browser that fills the tutorial panel: the header with "Close", the topic cards in rows
// of two and, below the row of the open topic, its page.
class TutorialView final : public QWidget {
    Q_OBJECT
public:
    // `close`: closes the panel (the browser's "Close" and "Done").
    explicit TutorialView(std::function<void()> close, QWidget* parent = nullptr);

    std::optional<TutorialTopic> expandedTopic() const { return m_expanded; }
    int transitionDirection() const { return m_direction; }
    TutorialTopicPage* page() const { return m_page; }

    // Opens the topic, or closes its page when it is the open one.
    void selectTopic(TutorialTopic topic);
    void collapse();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildGrid();
    void fitContent();

    std::function<void()> m_close;
    std::optional<TutorialTopic> m_expanded;
    int m_direction = 1;
    QVBoxLayout* m_grid = nullptr;
    QWidget* m_content = nullptr;
    class QScrollArea* m_scroll = nullptr;
    TutorialTopicPage* m_page = nullptr;
};
