/*
 * Keeps the running motions in a hash keyed by file and channel and works out each shown value
 * from the time its motion has run. animate() adds or retargets an entry and sees that frames run;
 * each frame hands its time step to advance(), which drops finished entries and signals the
 * change. A painter can read value() and pass a presence on to applyPresence().
 */
#include "shelf_ui/ShelfItemAnimations.h"

#include <QList>
#include <QPainter>

ShelfItemAnimations::ShelfItemAnimations(QObject* parent)
    : QObject(parent)
    , m_frames(this) {
}

double ShelfItemAnimations::Motion::now() const {
    return from + (to - from) * timing.progressAt(elapsedMs);
}

void ShelfItemAnimations::animate(const QUuid& id, Channel channel, double from, double target,
                                  const MotionCurve& timing) {
    const Key k = key(id, channel);
    const auto found = m_motions.constFind(k);
    // A motion under way hands over its present value, so a hover going from 0 to 1 and turned
    // back at 0.4 runs from 0.4 to 0 without a jump.
    const double start = found != m_motions.cend() ? found->now() : from;
    if (start == target && found == m_motions.cend())
        return;
    m_motions.insert(k, Motion{start, target, 0, timing});
    // The frames end exactly when the last motion does, counted from the frame its time was taken at.
    if (m_frames.isRunning()) {
        m_frames.lengthen(int(m_lastFrameMs) + timing.durationMs());
    } else {
        m_lastFrameMs = 0;
        m_frames.start(timing.durationMs(), [this](qint64 elapsedMs, bool) {
            const qint64 passed = elapsedMs - m_lastFrameMs;
            m_lastFrameMs = elapsedMs;
            advance(int(passed));
        });
    }
    Q_EMIT changed();
}

double ShelfItemAnimations::value(const QUuid& id, Channel channel, double settled) const {
    const auto found = m_motions.constFind(key(id, channel));
    return found != m_motions.cend() ? found->now() : settled;
}

void ShelfItemAnimations::advance(int ms) {
    // Ended motions are collected here and told after the loop: a slot that calls animate() or
    // clear() would otherwise change the hash under the iterator.
    QList<std::pair<QUuid, double>> endedPresence;
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        it->elapsedMs += std::max(0, ms);
        if (it->elapsedMs >= it->timing.durationMs()) {
            if (it.key().second == int(Channel::presence))
                endedPresence.append({it.key().first, it->to});
            it = m_motions.erase(it);
        } else {
            ++it;
        }
    }
    if (m_motions.isEmpty())
        m_frames.stop();
    Q_EMIT changed();
    for (const auto& [id, target] : endedPresence)
        Q_EMIT presenceEnded(id, target);
}

// Motions dropped here send no presenceEnded.
void ShelfItemAnimations::clear() {
    m_motions.clear();
    m_frames.stop();
    Q_EMIT changed();
}

void ShelfItemAnimations::applyPresence(QPainter& painter, const QRectF& rect, double presence,
                                        Transition transition) {
    if (presence == 1)
        return;
    // A presence past 1 is clamped for the opacity but not for the offset: at 1.05 a slideIn row
    // sits 5% of its height below its place.
    painter.setOpacity(painter.opacity() * std::clamp(presence, 0.0, 1.0));
    const double away = 1 - presence;
    switch (transition) {
    case Transition::slideIn:
        painter.translate(0, -away * rect.height());
        break;
    case Transition::slideOut:
        painter.translate(away * rect.width(), 0);
        break;
    case Transition::scale: {
        // The floor keeps the transform invertible at presence 0.
        const double scale = std::max(0.01, presence);
        painter.translate(rect.center());
        painter.scale(scale, scale);
        painter.translate(-rect.center());
        break;
    }
    }
}
