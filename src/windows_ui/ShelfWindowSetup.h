#pragma once

#include <QUuid>

class QWidget;

// Turns a top-level widget into a shelf window: floating above other windows, borderless,
// translucent, shown without taking the focus, identified by its shelf, known to the tuck manager and
// placed by the one-shot placement hints.
class ShelfWindowSetup final {
public:
    ShelfWindowSetup() = delete;

    // Before the native window exists.
    static void applyWindowStyle(QWidget* window);
    // Once the native window exists, before it is mapped: identifier and role, registration, the first
    // placement, then to the front.
    static void configure(QWidget* window, const QUuid& shelfID);
};
