/*
 * Converts screen, window and cursor positions between Qt's coordinates and those of ScreenSpace.
 * Each conversion takes the primary screen's geometry as its reference, read anew at each call so
 * that a changed screen layout is followed. Values from here are therefore comparable with one
 * another but must not be mixed with raw Qt ones.
 */
#include "platform_ui/DesktopScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace DesktopScreens {

QRectF primaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

QList<QScreen*> screens() {
    return QGuiApplication::screens();
}

QScreen* mainScreen() {
    // The screen of the window with keyboard focus, else the primary one; null when there is no
    // screen at all.
    if (const QWindow* active = QGuiApplication::focusWindow(); active && active->screen())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

// `screen` must not be null here, nor in frame() and visibleFrame(); displayNumberString() and
// name() accept null.
ScreenSpace::Screen describe(const QScreen* screen) {
    return ScreenSpace::screenFromQt(screen->geometry(), screen->availableGeometry(), screen->name(),
                                     screen->serialNumber(), primaryGeometry());
}

QList<ScreenSpace::Screen> describeScreens() {
    QList<ScreenSpace::Screen> result;
    for (const QScreen* screen : screens())
        result.append(describe(screen));
    return result;
}

QRectF frame(const QScreen* screen) {
    return ScreenSpace::rectFromQt(screen->geometry(), primaryGeometry());
}

QRectF visibleFrame(const QScreen* screen) {
    return ScreenSpace::rectFromQt(screen->availableGeometry(), primaryGeometry());
}

std::optional<QString> displayNumberString(const QScreen* screen) {
    if (!screen)
        return std::nullopt;
    return ScreenSpace::numberString(screen->name(), screen->serialNumber());
}

QString name(const QScreen* screen) {
    return screen ? screen->name() : QString();
}

QPointF cursorPosition() {
    return ScreenSpace::pointFromQt(QCursor::pos(), primaryGeometry());
}

QRectF frameOf(const QWidget* window) {
    return ScreenSpace::rectFromQt(window->frameGeometry(), primaryGeometry());
}

// The current frame size goes along because the conversion works on a whole rectangle; only the
// position is applied.
void setFrameOrigin(QWidget* window, QPointF origin) {
    const QRectF qt =
        ScreenSpace::rectToQt({origin, QSizeF(window->frameGeometry().size())}, primaryGeometry());
    window->move(qt.topLeft().toPoint());
}

void setFrame(QWidget* window, const QRectF& frame) {
    const QRect qt = ScreenSpace::rectToQt(frame, primaryGeometry()).toRect();
    // The client area is the frame less the decorations the window manager adds.
    const QSize decorations = window->frameGeometry().size() - window->size();
    // With a 30-pixel title bar and no borders, a frame of 800x600 gives a client area of 800x570.
    window->resize(qt.size() - decorations);
    // move() places the corner of the frame, not of the client area, so the decorations are not
    // added here.
    window->move(qt.topLeft());
}

} // namespace DesktopScreens
