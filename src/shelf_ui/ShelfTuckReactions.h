#pragma once

#include "platform/AnimatedValue.h"

#include <QObject>

class ShelfWindowView;
struct Notification;

// A shelf window's answers to the tuck manager's notifications: the peek flag, the content's slide
// along with the sliding window, the border's highlight blink, and closing an open customizer before
// the shelf retucks. Only notifications whose "id" is this window's shelf, as a UUID value, count.
class ShelfTuckReactions final : public QObject {
    Q_OBJECT
public:
    // The blink's steps: delay after the notification, the phase it sets and how the border eases there.
    struct BlinkStep {
        int delayMs;
        int phase;
        int durationMs;
        AnimatedValue::Curve curve;
    };
    static constexpr BlinkStep blinkSteps[] = {
        {0, 1, 100, AnimatedValue::Curve::easeOut},     {100, 2, 200, AnimatedValue::Curve::easeIn},
        {300, 1, 100, AnimatedValue::Curve::easeOut},   {400, 2, 200, AnimatedValue::Curve::easeIn},
        {600, 1, 100, AnimatedValue::Curve::easeOut},   {700, 2, 200, AnimatedValue::Curve::easeIn},
        {2300, 0, 400, AnimatedValue::Curve::easeInOut}};

    explicit ShelfTuckReactions(ShelfWindowView* view);

private:
    bool isForShelf(const Notification& notification) const;
    void observe(const QString& name, void (ShelfTuckReactions::*reaction)());
    void runHighlightBlink();
    void setPeeked();
    void setUnpeeked();
    void handleLeftSlideWillPeek();
    void handleRightSlideWillPeek();
    void handleLeftSlideWillRetuck();
    void handleRightSlideWillRetuck();
    void endLeftSlide();
    void endRightSlide();
    void handleShelfWillRetuck();
    // The distance between the open and the tucked end of a slide.
    qreal slideDistance() const;

    ShelfWindowView* m_view;
};
