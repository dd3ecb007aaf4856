#include "shelf_ui/ShelfItemAnimations.h"

#include <QList>
#include <QPainter>

ShelfItemAnimations::ShelfItemAnimations(QObject* parent)
    : QObject(parent) {
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { advance(int(m_clock.restart())); });
}

double ShelfItemAnimations::Motion::now() const {
    const double t = timing.durationMs > 0 ? std::min(1.0, double(elapsedMs) / timing.durationMs) : 1.0;
    const double progress = t >= 1.0        ? 1.0
                            : timing.spring ? timing.spring->valueAt(elapsedMs / 1000.0)
                                            : timing.curve.valueForProgress(t);
    return from + (to - from) * progress;
}

void ShelfItemAnimations::animate(const QUuid& id, Channel channel, double from, double target,
                                  const Timing& timing) {
    const Key k = key(id, channel);
    const auto found = m_motions.constFind(k);
    const double start = found != m_motions.cend() ? found->now() : from;
    if (start == target && found == m_motions.cend())
        return;
    m_motions.insert(k, Motion{start, target, 0, timing});
    if (!m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    }
    Q_EMIT changed();
}

double ShelfItemAnimations::value(const QUuid& id, Channel channel, double settled) const {
    const auto found = m_motions.constFind(key(id, channel));
    return found != m_motions.cend() ? found->now() : settled;
}

void ShelfItemAnimations::advance(int ms) {
    QList<std::pair<QUuid, double>> endedPresence;
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        it->elapsedMs += std::max(0, ms);
        if (it->elapsedMs >= it->timing.durationMs) {
            if (it.key().second == int(Channel::presence))
                endedPresence.append({it.key().first, it->to});
            it = m_motions.erase(it);
        } else {
            ++it;
        }
    }
    if (m_motions.isEmpty())
        m_timer.stop();
    Q_EMIT changed();
    for (const auto& [id, target] : endedPresence)
        Q_EMIT presenceEnded(id, target);
}

void ShelfItemAnimations::clear() {
    m_motions.clear();
    m_timer.stop();
    Q_EMIT changed();
}

void ShelfItemAnimations::applyPresence(QPainter& painter, const QRectF& rect, double presence,
                                        Transition transition) {
    if (presence == 1)
        return;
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
        const double scale = std::max(0.01, presence);
        painter.translate(rect.center());
        painter.scale(scale, scale);
        painter.translate(-rect.center());
        break;
    }
    }
}
