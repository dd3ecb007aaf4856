/*
 * Moves a window to a given point or to the middle of the main screen, with ShelfGeometry doing
 * the arithmetic. With no usable screen the window stays where it is.
 */
#include "windows/WindowPlacement.h"

#include "platform/ScreenSpace.h"
#include "windows/ShelfGeometry.h"

#include <QWidget>

namespace {
// A main screen that is not in the list gives -1.
int mainScreenIndex() {
    return int(ScreenSpace::screens().indexOf(ScreenSpace::mainScreen()));
}
} // namespace

void positionWindow(QWidget* window, QPointF point) {
    const ShelfGeometry::ScreenList screens = ScreenSpace::describeScreens();
    const int screen = ShelfGeometry::placementScreen(screens, point, mainScreenIndex());
    if (screen < 0)
        return;
    // The size is read first because the origin depends on it.
    const QSizeF size = ScreenSpace::frameOf(window).size();
    ScreenSpace::setFrameOrigin(
        window, ShelfGeometry::positionedOrigin(screens.at(screen).visibleFrame, point, size));
}

void centerWindowOnMainScreen(QWidget* window) {
    const QScreen* screen = ScreenSpace::mainScreen();
    if (!screen)
        return;
    const QSizeF size = ScreenSpace::frameOf(window).size();
    ScreenSpace::setFrameOrigin(window,
                                ShelfGeometry::centeredOrigin(ScreenSpace::visibleFrame(screen), size));
}
