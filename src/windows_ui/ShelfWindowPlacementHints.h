#pragma once

#include <QPointF>

#include <optional>

// One-shot placement hints for the next newly created shelf window, set by the application shell and
// consumed by the window configuration. Main thread only.
struct ShelfWindowPlacementHints final {
    // A point in the program's screen coordinates (origin bottom left, y up).
    static std::optional<QPointF> pendingShelfWindowPlacement;
    static bool centerNextShelfWindow;
};
