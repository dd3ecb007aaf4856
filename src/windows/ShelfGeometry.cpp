/*
 * Works out where shelf windows go, from plain rectangles and screen indexes, without touching a
 * window or keeping any state. The screen choosers try their criteria in order, from the most
 * specific to a fallback, and return an index or -1. The frame functions take a chosen screen's
 * visible frame and fit a strip, a peeking shelf or a full shelf into it, with verticalClamp as
 * the common step for tucked and expanded frames.
 */
#include "windows/ShelfGeometry.h"

#include <algorithm>
#include <cmath>

namespace ShelfGeometry {

namespace {
// Rectangles that merely touch have an empty intersection and count as 0, so they do not pass for
// overlapping.
qreal overlapArea(const QRectF& a, const QRectF& b) {
    const QRectF both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

bool valid(const ScreenList& screens, int index) {
    return index >= 0 && index < screens.size();
}

// An empty list gives -1, so callers must still check the result before indexing with it.
int mainOrFirst(const ScreenList& screens, int mainScreen) {
    if (valid(screens, mainScreen))
        return mainScreen;
    return screens.isEmpty() ? -1 : 0;
}
} // namespace

qreal shelfWidth(ShelfSize size) {
    return size == ShelfSize::large ? largeShelfWidth : compactShelfWidth;
}

qreal stripHeight(ShelfSize size) {
    return size == ShelfSize::large ? largeStripHeight : compactStripHeight;
}

bool containsPoint(const QRectF& rect, QPointF p) {
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

qreal verticalClamp(qreal y, qreal h, const QRectF& v) {
    // QRectF's top() is the smaller y, which in these coordinates is the visible frame's bottom.
    const qreal minY = v.top();
    const qreal maxY = v.bottom();
    // The outer min applies the upper limit, whose own floor is minY. With a visible frame from 0
    // to 800 and h 116, y 750 becomes 684 and y -20 becomes 0; with h 900 the limit is max(0,
    // -100) = 0, so the result is 0 whatever y is.
    return std::min(std::max(minY, maxY - h), std::max(y, minY));
}

QRectF stripFrame(const QRectF& visible, TuckEdge edge, qreal expandedY, qreal h) {
    return peekedFrame(visible, edge, expandedY, stripWidth, h);
}

QRectF peekedFrame(const QRectF& visible, TuckEdge edge, qreal expandedY, qreal w, qreal h) {
    // The frame lies flush with the tuck edge: on a visible frame ending at x 1440, a 24 wide
    // strip on the right starts at 1416.
    const qreal x = edge == TuckEdge::right ? visible.right() - w : visible.left();
    return {x, verticalClamp(expandedY, h, visible), w, h};
}

int screenWithNumberString(const ScreenList& screens, const std::optional<QString>& number) {
    // Needed before the loop: an empty optional would compare equal to a screen that has no number
    // string.
    if (!number)
        return -1;
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).numberString == number)
            return i;
    }
    return -1;
}

int screenWithName(const ScreenList& screens, const QString& name) {
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).name == name)
            return i;
    }
    return -1;
}

int savedTuckScreen(const ScreenList& screens, std::optional<TuckEdge> tuckedEdge,
                    const std::optional<QString>& tuckedScreenID,
                    const std::optional<QString>& tuckedScreenName) {
    if (!tuckedEdge)
        return -1;
    const int byNumber = screenWithNumberString(screens, tuckedScreenID);
    // A number that matches no screen falls through to the name, but only when a name was stored.
    if (byNumber >= 0 || !tuckedScreenName)
        return byNumber;
    return screenWithName(screens, *tuckedScreenName);
}

int screenOfWindow(const ScreenList& screens, const QRectF& windowFrame, int ownScreen, int mainScreen) {
    if (valid(screens, ownScreen))
        return ownScreen;
    const QPointF centre = windowFrame.center();
    for (int i = 0; i < screens.size(); ++i) {
        if (containsPoint(screens.at(i).frame, centre))
            return i;
    }
    int largest = -1;
    qreal largestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qreal area = overlapArea(screens.at(i).frame, windowFrame);
        // The strict comparison keeps the first screen on a tie and leaves `largest` at -1 when
        // nothing overlaps, which leads to the main screen below.
        if (area > largestArea) {
            largest = i;
            largestArea = area;
        }
    }
    if (largest >= 0)
        return largest;
    return mainOrFirst(screens, mainScreen);
}

int bestTuckScreen(const ScreenList& screens, const QRectF& windowFrame, TuckEdge edge, int ownScreen,
                   int mainScreen) {
    if (screens.isEmpty())
        return mainOrFirst(screens, mainScreen);

    QList<qreal> overlaps;
    qreal maxOverlap = 0;
    for (const ScreenSpace::Screen& screen : screens) {
        overlaps.append(overlapArea(screen.visibleFrame, windowFrame));
        maxOverlap = std::max(maxOverlap, overlaps.last());
    }
    // Comparing for equality is sound here because maxOverlap is a copy of one of the list's own
    // values.
    if (maxOverlap > 0 && overlaps.count(maxOverlap) == 1)
        return int(overlaps.indexOf(maxOverlap));
    // Several screens share the largest overlap: the window's own screen settles it if it is one
    // of them. Otherwise, and when there is no overlap at all, the distance between edges decides
    // among all screens.
    if (maxOverlap > 0 && valid(screens, ownScreen) && overlaps.at(ownScreen) == maxOverlap)
        return ownScreen;

    const qreal referenceX = edge == TuckEdge::left ? windowFrame.left() : windowFrame.right();
    const auto distance = [&](int i) {
        const QRectF& v = screens.at(i).visibleFrame;
        // Measured between matching edges. For a left tuck with the window's left at 1500 and
        // screens starting at 0 and 1440, the distances are 1500 and 60, so the second screen is
        // chosen.
        return std::abs((edge == TuckEdge::left ? v.left() : v.right()) - referenceX);
    };
    int choice = 0;
    for (int i = 1; i < screens.size(); ++i) {
        const qreal d = distance(i);
        const qreal current = distance(choice);
        // On equal distance the smaller overlap wins.
        if (d < current || (d == current && overlaps.at(i) < overlaps.at(choice)))
            choice = i;
    }
    return choice;
}

qreal mapYBetweenScreens(const QRectF& f, const QRectF& t, qreal y, qreal h) {
    qreal y1 = y;
    // A y of 200 in a frame from 0 to 800 is a quarter of the way up, which is 350 in a frame from
    // 100 to 1100. A source frame without height would mean dividing by zero, so y is then only
    // clamped.
    if (f.height() > 0)
        y1 = t.top() + ((y - f.top()) / f.height()) * t.height();
    return verticalClamp(y1, h, t);
}

bool sameScreen(const ScreenSpace::Screen& a, const ScreenSpace::Screen& b) {
    // Number strings decide only when both screens have one; otherwise equal frames count as the
    // same screen.
    if (a.numberString && b.numberString)
        return *a.numberString == *b.numberString;
    return a.frame == b.frame;
}

QRectF expandedFrameOnScreen(const ScreenSpace::Screen& from, const ScreenSpace::Screen& to,
                             const QRectF& frame, qreal currentShelfWidth) {
    const qreal h = frame.height();
    const qreal y1 = sameScreen(from, to)
                         ? frame.y()
                         : mapYBetweenScreens(from.visibleFrame, to.visibleFrame, frame.y(), h);
    const qreal w = frame.width();
    // A strip gets the full shelf width, and a wider window is not narrowed: with a current width
    // of 220, a frame of 24 becomes 220 and one of 240 stays 240. The x and the height pass
    // through unchanged.
    const qreal width = (w <= maxStripWidth || currentShelfWidth >= w) ? currentShelfWidth : w;
    return {frame.x(), verticalClamp(y1, h, to.visibleFrame), width, h};
}

int placementScreen(const ScreenList& screens, QPointF point, int mainScreen) {
    const int containing = screenContaining(screens, point);
    return containing >= 0 ? containing : mainOrFirst(screens, mainScreen);
}

QPointF positionedOrigin(const QRectF& vf, QPointF p, QSizeF size) {
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal minY = vf.top();
    const qreal maxY = vf.bottom();
    // The left margin is applied last, so it wins when the window is too wide to fit.
    const qreal x = std::max(vf.left() + 4, std::min(vf.right() - w - 4, p.x() - w / 2));
    qreal y = p.y() - h - 8;
    // With y pointing up, the first try is below the point. For a bottom at 0, h 400 and a point
    // at y 300 it gives -108, so the window goes above the point, at 308.
    if (y < minY + 4)
        y = p.y() + 8;
    y = std::min(maxY - h - 4, y);
    // Also 4 above the bottom, as on the other three sides: a point below the visible frame (on a
    // panel) would otherwise put the window under the panel or off the screen.
    y = std::max(minY + 4, y);
    return {x, y};
}

// Nothing is clamped: a window larger than the visible frame sticks out equally on opposite sides.
QPointF centeredOrigin(const QRectF& vf, QSizeF size) {
    return {vf.center().x() - size.width() / 2, vf.center().y() - size.height() / 2};
}

int screenContaining(const ScreenList& screens, QPointF point) {
    for (int i = 0; i < screens.size(); ++i) {
        if (containsPoint(screens.at(i).frame, point))
            return i;
    }
    return -1;
}

QPointF flownOrigin(const QRectF& v, QPointF p, QSizeF size) {
    const qreal w = size.width();
    const qreal h = size.height();
    // For a frame starting at x 0, a 220 wide window and a pointer at x 10, centring gives -100
    // and the margin raises it to 4.
    return {std::max(v.left() + flyMargin, std::min(p.x() - w / 2, v.right() - w - flyMargin)),
            std::max(v.top() + flyMargin, std::min(p.y() - h / 2, v.bottom() - h - flyMargin))};
}

} // namespace ShelfGeometry
