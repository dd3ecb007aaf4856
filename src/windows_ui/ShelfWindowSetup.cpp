/*
 * Prepares a shelf window in two stages around the creation of its native window. Style and
 * translucency come before it, since they decide how it is created; configure comes after it,
 * since the role goes onto the window handle. configure registers the window with the tuck manager
 * first and then uses up the placement hint that applies.
 */
#include "windows_ui/ShelfWindowSetup.h"

#include "model/ShelfWindowLocator.h"
#include "platform_ui/X11Window.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"
#include "windows_ui/WindowPlacement.h"

#include <QWidget>

void ShelfWindowSetup::applyWindowStyle(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    matchCompositor(window);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
}

void ShelfWindowSetup::matchCompositor(QWidget* window) {
    const bool translucent = X11Window::hasCompositor();
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Qt sets this one with the first but leaves it set when the first is cleared: an opaque window has
    // its background filled.
    window->setAttribute(Qt::WA_NoSystemBackground, translucent);
}

void ShelfWindowSetup::configure(QWidget* window, const QUuid& shelfID) {
    const QString identifier = ShelfWindowLocator::windowIdentifier(shelfID);
    window->setObjectName(identifier);
    X11Window::setWindowRole(window->windowHandle(), identifier);
    ShelfTuckManager::shared().registerWindow(shelfID, window);

    // A point wins over centring. It clears the centring flag too, which would otherwise centre
    // the next window configured.
    if (const std::optional<QPointF> point = ShelfWindowPlacementHints::pendingShelfWindowPlacement) {
        ShelfWindowPlacementHints::pendingShelfWindowPlacement.reset();
        ShelfWindowPlacementHints::centerNextShelfWindow = false;
        positionWindow(window, *point);
    } else if (ShelfWindowPlacementHints::centerNextShelfWindow) {
        ShelfWindowPlacementHints::centerNextShelfWindow = false;
        centerWindowOnMainScreen(window);
    }
    window->raise();
}
