#pragma once

#include "platform/FrameStepper.h"
#include "platform/MotionCurve.h"
#include "platform/SpringCurve.h"

#include <QHash>
#include <QObject>
#include <QUuid>

class QPainter;
class QRectF;

// What moves in the painted rows and tiles, per file: one FrameStepper drives every motion and runs
// only while something moves, so an idle shelf costs no wake-ups. A finished motion is forgotten; the
// painter then shows the settled state it reads from the model.
class ShelfItemAnimations final : public QObject {
    Q_OBJECT
public:
    enum class Channel { presence, hover, dragging };
    // How a row or tile comes and goes: rows move in from the top edge and out towards the trailing
    // edge, tiles grow from and shrink to their centre; each fades as it moves.
    enum class Transition { slideIn, slideOut, scale };
    // Rows and tiles come and go with the spring of the shelf's file count.
    static MotionCurve filesSpring() { return MotionCurve::sprung(SpringCurve(0.3, 0.8)); }

    explicit ShelfItemAnimations(QObject* parent = nullptr);

    // Sets up `painter` to draw an item in `rect` that is `presence` (0 gone, 1 in place) there.
    static void applyPresence(QPainter& painter, const QRectF& rect, double presence, Transition transition);

    // Moves a file's channel to `target`, from where it shows now, else from `from`.
    void animate(const QUuid& id, Channel channel, double from, double target, const MotionCurve& timing);
    // The channel's value while it moves, else `settled`.
    double value(const QUuid& id, Channel channel, double settled) const;
    bool isMoving(const QUuid& id, Channel channel) const { return m_motions.contains(key(id, channel)); }
    bool isAnimating() const { return !m_motions.isEmpty(); }
    bool isTicking() const { return m_frames.isRunning(); }
    // Moves time on; each frame calls this with the time that has passed since the one before.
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
        MotionCurve timing;
        double now() const;
    };
    using Key = std::pair<QUuid, int>;
    static Key key(const QUuid& id, Channel channel) { return {id, int(channel)}; }

    QHash<Key, Motion> m_motions;
    FrameStepper m_frames;
    qint64 m_lastFrameMs = 0;
};
