#pragma once

#include "platform/SpringCurve.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <optional>

class QPainter;
class QRectF;

// What moves in the painted rows and tiles, per file: one timer drives every motion and runs only
// while something moves, so an idle shelf costs no wake-ups. A finished motion is forgotten; the
// painter then shows the settled state it reads from the model.
class ShelfItemAnimations final : public QObject {
    Q_OBJECT
public:
    enum class Channel { presence, hover, dragging };
    // How a row or tile comes and goes: rows move in from the top edge and out towards the trailing
    // edge, tiles grow from and shrink to their centre; each fades as it moves.
    enum class Transition { slideIn, slideOut, scale };
    struct Timing {
        int durationMs = 0;
        QEasingCurve curve;
        std::optional<SpringCurve> spring;

        static Timing eased(int durationMs, QEasingCurve::Type type) { return {durationMs, type, {}}; }
        static Timing sprung(const SpringCurve& spring) {
            return {spring.settleMs(), QEasingCurve::Linear, spring};
        }
    };
    // Rows and tiles come and go with the spring of the shelf's file count.
    static Timing filesSpring() { return Timing::sprung(SpringCurve(0.3, 0.8)); }

    explicit ShelfItemAnimations(QObject* parent = nullptr);

    // Sets up `painter` to draw an item in `rect` that is `presence` (0 gone, 1 in place) there.
    static void applyPresence(QPainter& painter, const QRectF& rect, double presence, Transition transition);

    // Moves a file's channel to `target`, from where it shows now, else from `from`.
    void animate(const QUuid& id, Channel channel, double from, double target, const Timing& timing);
    // The channel's value while it moves, else `settled`.
    double value(const QUuid& id, Channel channel, double settled) const;
    bool isMoving(const QUuid& id, Channel channel) const { return m_motions.contains(key(id, channel)); }
    bool isAnimating() const { return !m_motions.isEmpty(); }
    bool isTicking() const { return m_timer.isActive(); }
    // Moves time on; the timer calls this with the time that has passed.
    void advance(int ms);
    void clear();

Q_SIGNALS:
    // Some values moved; a file's presence motion reached `target` and ended.
    void changed();
    void presenceEnded(const QUuid& id, double target);

private:
    struct Motion {
        double from;
        double to;
        int elapsedMs = 0;
        Timing timing;
        double now() const;
    };
    using Key = std::pair<QUuid, int>;
    static Key key(const QUuid& id, Channel channel) { return {id, int(channel)}; }

    QHash<Key, Motion> m_motions;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
