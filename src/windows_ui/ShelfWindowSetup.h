#pragma once

#include <QUuid>

class QWidget;

// Turns a top-level widget into a shelf window: floating above other windows, borderless,
// translucent where a compositor draws it, shown without taking the focus, identified by its shelf, known to
// the tuck manager and placed by the one-shot placement hints.
class ShelfWindowSetup final {
public:
    ShelfWindowSetup() = delete;

    // Before the native window exists.
    static void applyWindowStyle(QWidget* window);
    // Before the native window exists: translucent while a compositor runs, opaque otherwise. Without
    // one the display server draws a window with an alpha channel through an off-screen copy of its
    // own (and shows its clear pixels black); an opaque window it draws directly.
    static void matchCompositor(QWidget* window);
    // Once the native window exists, before it is mapped: identifier and role, registration, the first
    // placement, then to the front.
    static void configure(QWidget* window, const QUuid& shelfID);
};
