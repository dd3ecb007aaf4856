#include "windows_ui/ShelfWindowSetup.h"

#include "model/ShelfWindowLocator.h"
#include "platform_ui/X11Window.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"
#include "windows_ui/WindowPlacement.h"

#include <QWidget>

void ShelfWindowSetup::applyWindowStyle(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
}

void ShelfWindowSetup::configure(QWidget* window, const QUuid& shelfID) {
    const QString identifier = ShelfWindowLocator::windowIdentifier(shelfID);
    window->setObjectName(identifier);
    X11Window::setWindowRole(window->windowHandle(), identifier);
    ShelfTuckManager::shared().registerWindow(shelfID, window);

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
