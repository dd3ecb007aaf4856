#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Global screen coordinates with the origin at the bottom left of the primary screen and y growing
// upwards, in which all window geometry is worked out. Qt's own coordinates (origin top left, y down)
// appear only at this boundary. The conversions take the primary screen's Qt geometry, so they work
// without real screens; platform_ui/DesktopScreens reads the screens of the running application.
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

} // namespace ScreenSpace
