#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;
class QWidget;

// Global screen coordinates with the origin at the bottom left of the primary screen and y growing
// upwards, in which all window geometry is worked out. Qt's own coordinates (origin top left, y down)
// appear only at this boundary. The conversions take the primary screen's Qt geometry, so they can be
// used without real screens; the wrappers read the screens of the running application.
namespace ScreenSpace {

// A screen as the geometry code sees it.
struct Screen {
    QRectF frame;
    QRectF visibleFrame;
    std::optional<QString> numberString;
    QString name;
};

QPointF pointFromQt(QPointF point, const QRectF& primaryGeometry);
QPointF pointToQt(QPointF point, const QRectF& primaryGeometry);
QRectF rectFromQt(const QRectF& rect, const QRectF& primaryGeometry);
QRectF rectToQt(const QRectF& rect, const QRectF& primaryGeometry);

// A stable decimal number for a screen: the same output and serial number give the same number in
// every run.
QString numberString(const QString& name, const QString& serialNumber);

Screen screenFromQt(const QRectF& geometry, const QRectF& availableGeometry, const QString& name,
                    const QString& serialNumber, const QRectF& primaryGeometry);

// --- The running application's screens ---

// The primary screen's Qt geometry; empty when there is no screen.
QRectF primaryGeometry();
// In the system's order.
QList<QScreen*> screens();
// The screen of the active window, else the primary screen; nullptr without screens.
QScreen* mainScreen();
Screen describe(const QScreen* screen);
QList<Screen> describeScreens();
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

} // namespace ScreenSpace
