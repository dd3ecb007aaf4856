/*
 * Turns notifications from the event bus into calls on one shelf window's view. The constructor
 * ties each notification name to a reaction, and a shared filter drops those that carry another
 * shelf's id. A slide takes two of them: the "will" one puts the content at its starting offset
 * and starts the animation, the "did" one sets the offset to zero and clears the animating flag.
 * The state changed here lives in the view.
 */
#include "shelf_ui/ShelfTuckReactions.h"

#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows/ShelfGeometry.h"

ShelfTuckReactions::ShelfTuckReactions(ShelfWindowView* view)
    : QObject(view)
    , m_view(view) {
    observe(AppNotifications::highlightShelf, &ShelfTuckReactions::runHighlightBlink);
    observe(AppNotifications::shelfPeeked, &ShelfTuckReactions::setPeeked);
    observe(AppNotifications::leftTuckSlideWillPeek, &ShelfTuckReactions::handleLeftSlideWillPeek);
    observe(AppNotifications::leftTuckSlideDidPeek, &ShelfTuckReactions::endLeftSlide);
    observe(AppNotifications::rightTuckSlideWillPeek, &ShelfTuckReactions::handleRightSlideWillPeek);
    observe(AppNotifications::rightTuckSlideDidPeek, &ShelfTuckReactions::endRightSlide);
    observe(AppNotifications::shelfWillRetuck, &ShelfTuckReactions::handleShelfWillRetuck);
    observe(AppNotifications::shelfUnpeeked, &ShelfTuckReactions::setUnpeeked);
    observe(AppNotifications::leftTuckSlideWillRetuck, &ShelfTuckReactions::handleLeftSlideWillRetuck);
    observe(AppNotifications::leftTuckSlideDidRetuck, &ShelfTuckReactions::endLeftSlide);
    observe(AppNotifications::rightTuckSlideWillRetuck, &ShelfTuckReactions::handleRightSlideWillRetuck);
    observe(AppNotifications::rightTuckSlideDidRetuck, &ShelfTuckReactions::endRightSlide);
}

// The id check sits in this one lambda, so the reactions take no argument and can assume that the
// notification was for their shelf.
void ShelfTuckReactions::observe(const QString& name, void (ShelfTuckReactions::*reaction)()) {
    EventBus::shared().addObserver(name, this, [this, reaction](const Notification& note) {
        if (isForShelf(note))
            (this->*reaction)();
    });
}

// The right side always holds a value, so a notification whose uuid() comes back empty compares
// unequal and is ignored.
bool ShelfTuckReactions::isForShelf(const Notification& notification) const {
    return notification.uuid() == std::optional(m_view->shelfID());
}

qreal ShelfTuckReactions::slideDistance() const {
    return m_view->shelfWidth() - ShelfGeometry::stripWidth;
}

// Delays count from the notification, not from the step before: the sixth step starts at 700 ms
// and eases until 900, then phase 2 holds until the last step at 2300 leads back to phase 0.
void ShelfTuckReactions::runHighlightBlink() {
    // Every step is queued, the first one too; a second blink interleaves with the first.
    for (const BlinkStep step : blinkSteps)
        Scheduler::shared().after(step.delayMs, m_view, [view = m_view, step] {
            view->animateHighlightPhase(step.phase, step.durationMs, step.curve);
        });
}

void ShelfTuckReactions::setPeeked() {
    m_view->setIsPeeked(true);
}

void ShelfTuckReactions::setUnpeeked() {
    m_view->setIsPeeked(false);
}

void ShelfTuckReactions::handleLeftSlideWillPeek() {
    // The start has to be set first, since the animation is given only its end value. Negative is
    // to the left.
    m_view->setLeftTuckSlideOffset(-slideDistance());
    m_view->setIsAnimatingLeftTuckSlide(true);
    m_view->animateLeftTuckSlideOffset(0);
}

void ShelfTuckReactions::handleRightSlideWillPeek() {
    m_view->setRightTuckSlideOffset(slideDistance());
    m_view->setIsAnimatingRightTuckSlide(true);
    m_view->animateRightTuckSlideOffset(0);
}

void ShelfTuckReactions::handleLeftSlideWillRetuck() {
    m_view->setLeftTuckSlideOffset(0);
    m_view->setIsAnimatingLeftTuckSlide(true);
    m_view->animateLeftTuckSlideOffset(-slideDistance());
}

void ShelfTuckReactions::handleRightSlideWillRetuck() {
    m_view->setRightTuckSlideOffset(0);
    m_view->setIsAnimatingRightTuckSlide(true);
    m_view->animateRightTuckSlideOffset(slideDistance());
}

// Ends a peek and a retuck alike. After a retuck the offset goes from minus the slide distance to
// zero in one step, without animation.
void ShelfTuckReactions::endLeftSlide() {
    m_view->setLeftTuckSlideOffset(0);
    m_view->setIsAnimatingLeftTuckSlide(false);
}

void ShelfTuckReactions::endRightSlide() {
    m_view->setRightTuckSlideOffset(0);
    m_view->setIsAnimatingRightTuckSlide(false);
}

void ShelfTuckReactions::handleShelfWillRetuck() {
    if (!m_view->showCustomizer())
        return;
    // The colour is committed while the customizer is still open; if it was not open, the early
    // return leaves the colour alone.
    m_view->commitShelfColor();
    m_view->setShowCustomizer(false);
}
