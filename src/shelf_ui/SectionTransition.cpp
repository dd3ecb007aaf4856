/*
 * Animates sections of a window in and out with a graphics effect driven by one value, 0 for gone
 * and 1 for fully there. enter() puts the effect on the section itself, while leave() puts it on a
 * snapshot widget that removes itself when the value comes to rest. Each change of the value
 * repaints through draw(), which turns it into opacity and, by motion, an offset or a scale.
 */
#include "shelf_ui/SectionTransition.h"

#include "platform/AnimatedValue.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {
// The picture of a section that has left the layout, standing where it was while it goes.
class LeavingPicture final : public QWidget {
public:
    LeavingPicture(const QPixmap& picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(picture) {
        // Clicks pass through the fading picture to the sections beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};
} // namespace

SectionTransition::SectionTransition(Motion motion, double fromScale, QObject* parent)
    : QGraphicsEffect(parent)
    , m_motion(motion)
    , m_fromScale(fromScale)
    , m_shown(new AnimatedValue(1, this, AnimatedValue::Clock::scheduler)) {
    // Starts switched off at value 1, so that the section paints directly until moveTo() enables
    // the effect; the handler below switches it off again once the value rests.
    setEnabled(false);
    connect(m_shown, &AnimatedValue::changed, this, [this] {
        update();
        if (!m_shown->isMoving())
            setEnabled(false);
    });
}

double SectionTransition::shown() const {
    return m_shown->value();
}

bool SectionTransition::isMoving() const {
    return m_shown->isMoving();
}

void SectionTransition::moveTo(double target, const SpringCurve& spring) {
    setEnabled(true);
    m_shown->springTo(target, spring);
}

void SectionTransition::enter(QWidget* section, Motion motion, double fromScale, const SpringCurve& spring) {
    auto* effect = qobject_cast<SectionTransition*>(section->graphicsEffect());
    // An effect already on the section is used again with the motion and scale it was made with;
    // the arguments count only for a new one. The section owns its effect.
    if (!effect) {
        effect = new SectionTransition(motion, fromScale);
        section->setGraphicsEffect(effect);
    }
    // A move under way goes on from its present value, so a section called back halfway does not
    // jump to nothing.
    if (!effect->isMoving())
        effect->m_shown->setImmediately(0);
    effect->moveTo(1, spring);
}

void SectionTransition::leave(QWidget* section, QWidget* parent, Motion motion, double fromScale,
                              const SpringCurve& spring) {
    auto* entering = qobject_cast<SectionTransition*>(section->graphicsEffect());
    // A section caught entering at 0.4 leaves from 0.4; one at rest leaves from 1.
    const double from = entering && entering->isMoving() ? entering->shown() : 1;
    // Ended before grab() below, which would otherwise take the section already faded and have it
    // faded a second time.
    if (entering) {
        entering->m_shown->setImmediately(1);
        entering->setEnabled(false);
    }
    if (from <= 0)
        return;
    auto* picture = new LeavingPicture(section->grab(), parent);
    picture->setObjectName(QStringLiteral("leaving-") + section->objectName());
    picture->setGeometry(QRect(section->mapTo(parent, QPoint(0, 0)), section->size()));
    auto* effect = new SectionTransition(motion, fromScale);
    picture->setGraphicsEffect(effect);
    effect->m_shown->setImmediately(from);
    // Connected only after the starting value is set, since a change seen while nothing moves
    // would end the picture at once. The picture is hidden right away but deleted later, because
    // it owns the effect whose value is sending this signal.
    connect(effect->m_shown, &AnimatedValue::changed, picture, [picture, effect] {
        if (!effect->isMoving()) {
            picture->hide();
            picture->deleteLater();
        }
    });
    picture->show();
    picture->raise();
    effect->moveTo(0, spring);
}

void SectionTransition::finishAll(QWidget* parent) {
    for (QWidget* widget : parent->findChildren<QWidget*>()) {
        auto* effect = qobject_cast<SectionTransition*>(widget->graphicsEffect());
        // Setting the target at once ends the move. Pictures that go are only marked for later
        // deletion, so the pointers in this list stay valid through the loop.
        if (effect && effect->isMoving())
            effect->m_shown->setImmediately(effect->m_shown->target());
    }
}

void SectionTransition::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const double shown = m_shown->value();
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // Only the opacity is clamped; offset and scale follow a spring's overshoot, which is what
    // makes it visible.
    painter->setOpacity(painter->opacity() * std::clamp(shown, 0.0, 1.0));
    switch (m_motion) {
    case Motion::fade:
        break;
    case Motion::moveFromTop:
        // For a section 100 high with 0.25 shown, the picture is drawn 75 above its place.
        painter->translate(0, -(1 - shown) * bounds.height());
        break;
    case Motion::scaleFromCentre: {
        // From a scale of 0.9 with 0.5 shown this gives 0.95. The translations around scale() keep
        // the centre where it is.
        const double scale = m_fromScale + (1 - m_fromScale) * shown;
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        break;
    }
    }
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
