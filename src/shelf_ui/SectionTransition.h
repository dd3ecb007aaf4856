#pragma once

#include "platform/SpringCurve.h"

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>

class AnimatedValue;
class QWidget;

// How a section of the shelf window comes and goes: its picture is drawn faded, and moved down from
// above its own top edge or grown from a slightly smaller size about its centre, by how much of it is
// shown. A leaving section is drawn from a picture taken as it leaves, so nothing behind it lays out
// again while it goes. At rest the effect is switched off and costs nothing.
class SectionTransition final : public QGraphicsEffect {
    Q_OBJECT
public:
    enum class Motion { fade, moveFromTop, scaleFromCentre };

    // Runs on the Scheduler's clock.
    SectionTransition(Motion motion, double fromScale = 1, QObject* parent = nullptr);

    // 0 gone, 1 fully there; a spring may overshoot.
    double shown() const;
    bool isMoving() const;

    // Brings `section`, just shown, in along `spring`; from where an earlier move left it.
    static void enter(QWidget* section, Motion motion, double fromScale, const SpringCurve& spring);
    // Shows a picture of `section`, about to be hidden, going along `spring` above the sections of
    // `parent`; the picture is gone once the move ends.
    static void leave(QWidget* section, QWidget* parent, Motion motion, double fromScale,
                      const SpringCurve& spring);

    // Ends every move under `parent` at once: pictures of leaving sections go, entering ones stand.
    static void finishAll(QWidget* parent);

protected:
    void draw(QPainter* painter) override;

private:
    void moveTo(double target, const SpringCurve& spring);

    const Motion m_motion;
    const double m_fromScale;
    AnimatedValue* m_shown;
};
