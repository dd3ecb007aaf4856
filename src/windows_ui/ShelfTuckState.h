#pragma once

#include "model/TuckEdge.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QRectF>

#include <optional>

class QWidget;

// Everything the tuck manager keeps about one shelf besides its window. A shelf the manager keeps
// nothing about is untucked, unpinned, at rest and shadowed.
struct ShelfTuckState {
    // A shelf floated to the pointer by its hot key goes back once the pointer moves off it.
    struct CursorMonitor {
        QPointer<QWidget> window;
        TuckEdge edge;
    };

    // Present exactly while the shelf is tucked: where it stands when peeked.
    std::optional<QRectF> expandedFrame;
    // Present while the tucked window's tracking area is installed: whether the pointer was inside at
    // the last look.
    std::optional<bool> pointerInside;
    std::optional<CursorMonitor> cursorMonitor;
    // The pending retuck or release; 0 when none was armed.
    Scheduler::CallId collapseTimer = 0;
    bool peeked = false;
    bool draggingHeader = false;
    // Tucked, floated to the pointer by the hot key and held there until the next press.
    bool pinned = false;
    bool cursorFloated = false;
    // Floating, flown to the pointer by the hot key and held there until the next press.
    bool floatingPinned = false;
    std::optional<QRectF> floatingOriginalFrame;
    // The per-shelf hot key showed the shelf although the user had hidden it: hidden again on return.
    bool rehideAfterHotkeyCycle = false;
    bool shadow = true;
};
