#pragma once

#include "model/TuckEdge.h"
#include "platform/ScreenSpace.h"
#include "settings/SettingEnums.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The frame arithmetic of shelf windows: tucking into an edge strip, peeking, choosing a screen and
// placing a window at a point. Everything is in ScreenSpace coordinates (origin bottom left, y up)
// over plain values; a screen is named by its index in `screens` (the system's order), -1 for none.
namespace ShelfGeometry {

using ScreenList = QList<ScreenSpace::Screen>;

constexpr qreal stripWidth = 24;
// A window this narrow or narrower is a strip.
constexpr qreal maxStripWidth = 25;
constexpr qreal compactShelfWidth = 220;
constexpr qreal largeShelfWidth = 260;
// The collapsed strip is exactly this tall; a full shelf's content at most maxFloatingHeight.
constexpr qreal compactStripHeight = 116;
constexpr qreal largeStripHeight = 132;
constexpr qreal maxFloatingHeight = 400;
// Between a shelf flown to the pointer and its screen's visible frame.
constexpr qreal flyMargin = 4;

qreal shelfWidth(ShelfSize size);
qreal stripHeight(ShelfSize size);

// Containment as the platform tests it: the bottom and left edges belong to the rectangle, the top
// and right edges do not, so a point on the seam of two screens belongs to exactly one of them.
bool containsPoint(const QRectF& rect, QPointF point);

// y moved into `visible` for a frame of height h; a frame taller than `visible` gets its bottom.
qreal verticalClamp(qreal y, qreal h, const QRectF& visible);
QRectF stripFrame(const QRectF& visible, TuckEdge edge, qreal expandedY, qreal h);
QRectF peekedFrame(const QRectF& visible, TuckEdge edge, qreal expandedY, qreal w, qreal h);

int screenWithNumberString(const ScreenList& screens, const std::optional<QString>& number);
int screenWithName(const ScreenList& screens, const QString& name);
// The screen a tucked shelf was stored on: by number, else by name; -1 when it is not tucked.
int savedTuckScreen(const ScreenList& screens, std::optional<TuckEdge> tuckedEdge,
                    const std::optional<QString>& tuckedScreenID,
                    const std::optional<QString>& tuckedScreenName);
// `ownScreen` is the screen the system reports for the window, -1 when none; `mainScreen` likewise.
int screenOfWindow(const ScreenList& screens, const QRectF& windowFrame, int ownScreen, int mainScreen);
int bestTuckScreen(const ScreenList& screens, const QRectF& windowFrame, TuckEdge edge, int ownScreen,
                   int mainScreen);

// Keeps the window's relative height when it moves between screens.
qreal mapYBetweenScreens(const QRectF& fromVisible, const QRectF& toVisible, qreal y, qreal h);
bool sameScreen(const ScreenSpace::Screen& a, const ScreenSpace::Screen& b);
// The full-size frame of a shelf whose window is at `frame` on `from`, when it stands on `to`.
QRectF expandedFrameOnScreen(const ScreenSpace::Screen& from, const ScreenSpace::Screen& to,
                             const QRectF& frame, qreal currentShelfWidth);

// The screen a window placed at `point` goes to: the first whose frame holds the point, else the main
// screen, else the first.
int placementScreen(const ScreenList& screens, QPointF point, int mainScreen);
// Origin of a window of `size` centred horizontally on `point`, 8 below it (or 8 above it near the
// bottom), kept 4 inside `visible`.
QPointF positionedOrigin(const QRectF& visible, QPointF point, QSizeF size);
QPointF centeredOrigin(const QRectF& visible, QSizeF size);

// The first screen whose frame holds `point`, -1 when none does.
int screenContaining(const ScreenList& screens, QPointF point);
// Origin of a window of `size` flown to the pointer: centred on it and kept flyMargin inside `visible`;
// where it does not fit, the left and bottom margins win.
QPointF flownOrigin(const QRectF& visible, QPointF pointer, QSizeF size);

} // namespace ShelfGeometry
