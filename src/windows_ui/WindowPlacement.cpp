/*
 * Reads the window's current frame size, has ShelfGeometry compute an origin from a screen's
 * visible frame and moves the window there.
 */
#include "windows_ui/WindowPlacement.h"

#include "platform_ui/DesktopScreens.h"
#include "windows/ShelfGeometry.h"

#include <QWidget>

namespace {
int mainScreenIndex() {
    // -1 when the main screen is not in the list, for instance when there is none.
    return int(DesktopScreens::screens().indexOf(DesktopScreens::mainScreen()));
}
} // namespace

void positionWindow(QWidget* window, QPointF point) {
    const ShelfGeometry::ScreenList screens = DesktopScreens::describeScreens();
    const int screen = ShelfGeometry::placementScreen(screens, point, mainScreenIndex());
    // Without a chosen screen there is no entry to read: at() must not get a negative index.
    if (screen < 0)
        return;
    const QSizeF size = DesktopScreens::frameOf(window).size();
    DesktopScreens::setFrameOrigin(
        window, ShelfGeometry::positionedOrigin(screens.at(screen).visibleFrame, point, size));
}

void centerWindowOnMainScreen(QWidget* window) {
    const QScreen* screen = DesktopScreens::mainScreen();
    if (!screen)
        return;
    const QSizeF size = DesktopScreens::frameOf(window).size();
    DesktopScreens::setFrameOrigin(window,
                                   ShelfGeometry::centeredOrigin(DesktopScreens::visibleFrame(screen), size));
}
