#pragma once

#include "tutorial_ui/TutorialTopic.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class SpringProgress;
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
    // The spring that opens, closes and moves the page; idle when nothing moves.
    SpringProgress* pageMotion() const { return m_motion; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void changeTo(std::optional<TutorialTopic> topic);
    void rebuildGrid(std::optional<TutorialTopic> leaving);
    void fitContent();
    // Puts the rooms, the page and the leaving page's picture where the motion has them now.
    void layoutFrame();
    void endMotion();

    std::function<void()> m_close;
    std::optional<TutorialTopic> m_expanded;
    int m_direction = 1;
    QVBoxLayout* m_grid = nullptr;
    QWidget* m_content = nullptr;
    class QScrollArea* m_scroll = nullptr;
    TutorialTopicPage* m_page = nullptr;

    SpringProgress* m_motion = nullptr;
    // The room the layout keeps for the page (the gap above it included), and for a page that leaves.
    QWidget* m_room = nullptr;
    QWidget* m_leavingRoom = nullptr;
    class LeavingPage* m_leaving = nullptr;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_roomFrom = 0;
    int m_leavingFrom = 0;
    bool m_entering = false;
    bool m_bringIntoView = false;
};
