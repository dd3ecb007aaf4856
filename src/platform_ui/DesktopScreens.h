#pragma once

#include "platform/ScreenSpace.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;
class QWidget;

// The running application's screens, pointer and top-level windows, in ScreenSpace coordinates. The
// only place that reads QScreen and moves windows by their frames.
namespace DesktopScreens {

// The primary screen's Qt geometry; empty when there is no screen.
QRectF primaryGeometry();
// In the system's order.
QList<QScreen*> screens();
// The screen of the active window, else the primary screen; nullptr without screens.
QScreen* mainScreen();
ScreenSpace::Screen describe(const QScreen* screen);
QList<ScreenSpace::Screen> describeScreens();
QRectF frame(const QScreen* screen);
QRectF visibleFrame(const QScreen* screen);
std::optional<QString> displayNumberString(const QScreen* screen);
QString name(const QScreen* screen);

QPointF cursorPosition();
// A top-level window's frame, decorations included.
QRectF frameOf(const QWidget* window);
// Moves a top-level window so that its frame's bottom-left corner is at `origin`; keeps its size.
void setFrameOrigin(QWidget* window, QPointF origin);
// Moves and sizes a top-level window so that its frame is `frame`.
void setFrame(QWidget* window, const QRectF& frame);

} // namespace DesktopScreens
