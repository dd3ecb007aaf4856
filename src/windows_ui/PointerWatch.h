#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

// A look at the global pointer every 16 ms, for as long as its owner needs one: Qt follows the pointer
// only over the program's own windows. The watch starts and stops in update() alone, so nothing polls
// at rest. Polls run on the Scheduler. Main thread only.
class PointerWatch final : public QObject {
public:
    // The pointer everywhere on the display.
    struct Pointer {
        std::function<QPointF()> position;
        std::function<bool()> leftButtonDown;
    };

    static constexpr int pollMs = 16;

    // `needed` says whether to keep watching; `look` gets each poll's position and whether the pointer
    // moved since the previous poll (or since the watch started).
    PointerWatch(std::function<bool()> needed, std::function<void(QPointF, bool moved)> look,
                 QObject* parent = nullptr);

    // The real pointer unless a test gave another.
    void setPointer(Pointer pointer);
    QPointF position() const;
    bool leftButtonDown() const;

    // Starts or stops the watch as `needed` now says.
    void update();
    bool isRunning() const { return m_pollCall != 0; }

private:
    void poll();

    std::function<bool()> m_needed;
    std::function<void(QPointF, bool)> m_look;
    Pointer m_pointer;
    Scheduler::CallId m_pollCall = 0;
    std::optional<QPointF> m_lastPolledPointer;
};
