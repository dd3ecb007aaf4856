/*
 * Mirrors y about the primary screen's bottom edge and shifts x by its left edge, to convert
 * between Qt's coordinates and bottom-left ones. Rectangles keep their size but change their
 * anchor corner, and screenFromQt() applies this to both of a screen's rectangles.
 */
#include "platform/ScreenSpace.h"

#include <QByteArray>

namespace ScreenSpace {

// On a 1920x1080 primary at (0, 0), the point (100, 200) becomes (100, 880).
QPointF pointFromQt(QPointF point, const QRectF& primary) {
    return {point.x() - primary.x(), primary.y() + primary.height() - point.y()};
}

QPointF pointToQt(QPointF point, const QRectF& primary) {
    return {point.x() + primary.x(), primary.y() + primary.height() - point.y()};
}

QRectF rectFromQt(const QRectF& rect, const QRectF& primary) {
    // The bottom edge in Qt becomes the origin.
    const QPointF bottomLeft = pointFromQt({rect.x(), rect.y() + rect.height()}, primary);
    return {bottomLeft, rect.size()};
}

QRectF rectToQt(const QRectF& rect, const QRectF& primary) {
    // y + height is the top edge when y grows upwards: y 780 with height 100 gives 1080 - 880 =
    // 200 in Qt.
    const QPointF topLeft = pointToQt({rect.x(), rect.y() + rect.height()}, primary);
    return {topLeft, rect.size()};
}

QString numberString(const QString& name, const QString& serialNumber) {
    // FNV-1a over fixed bytes: unlike qHash it is not seeded per process.
    quint32 hash = 2166136261u;
    // The newline keeps "AB" with "C" apart from "A" with "BC".
    const QByteArray bytes = name.toUtf8() + '\n' + serialNumber.toUtf8();
    for (const char c : bytes) {
        // Without the cast, a signed char above 127 would flip the upper bits too.
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return QString::number(hash);
}

Screen screenFromQt(const QRectF& geometry, const QRectF& availableGeometry, const QString& name,
                    const QString& serialNumber, const QRectF& primaryGeometry) {
    return {rectFromQt(geometry, primaryGeometry), rectFromQt(availableGeometry, primaryGeometry),
            numberString(name, serialNumber), name};
}

} // namespace ScreenSpace
