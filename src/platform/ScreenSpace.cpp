#include "platform/ScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ScreenSpace {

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
    const QPointF topLeft = pointToQt({rect.x(), rect.y() + rect.height()}, primary);
    return {topLeft, rect.size()};
}

QString numberString(const QString& name, const QString& serialNumber) {
    // FNV-1a over fixed bytes: unlike qHash it is not seeded per process.
    quint32 hash = 2166136261u;
    const QByteArray bytes = name.toUtf8() + '\n' + serialNumber.toUtf8();
    for (const char c : bytes) {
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

QRectF primaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

QList<QScreen*> screens() {
    return QGuiApplication::screens();
}

QScreen* mainScreen() {
    if (const QWindow* active = QGuiApplication::focusWindow(); active && active->screen())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

Screen describe(const QScreen* screen) {
    return screenFromQt(screen->geometry(), screen->availableGeometry(), screen->name(),
                        screen->serialNumber(), primaryGeometry());
}

QList<Screen> describeScreens() {
    QList<Screen> result;
    for (const QScreen* screen : screens())
        result.append(describe(screen));
    return result;
}

QRectF frame(const QScreen* screen) {
    return rectFromQt(screen->geometry(), primaryGeometry());
}

QRectF visibleFrame(const QScreen* screen) {
    return rectFromQt(screen->availableGeometry(), primaryGeometry());
}

std::optional<QString> displayNumberString(const QScreen* screen) {
    if (!screen)
        return std::nullopt;
    return numberString(screen->name(), screen->serialNumber());
}

QString name(const QScreen* screen) {
    return screen ? screen->name() : QString();
}

QPointF cursorPosition() {
    return pointFromQt(QCursor::pos(), primaryGeometry());
}

QRectF frameOf(const QWidget* window) {
    return rectFromQt(window->frameGeometry(), primaryGeometry());
}

void setFrameOrigin(QWidget* window, QPointF origin) {
    const QRectF qt = rectToQt({origin, QSizeF(window->frameGeometry().size())}, primaryGeometry());
    window->move(qt.topLeft().toPoint());
}

void setFrame(QWidget* window, const QRectF& frame) {
    const QRect qt = rectToQt(frame, primaryGeometry()).toRect();
    // The client area is the frame less the decorations the window manager adds.
    const QSize decorations = window->frameGeometry().size() - window->size();
    window->resize(qt.size() - decorations);
    window->move(qt.topLeft());
}

} // namespace ScreenSpace
