#pragma once

// The favourite capsules of a shelf window of the real program, found in a picture of the screen.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <algorithm>

namespace FavoriteCapsules {

inline QImage screenAt(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// The capsules' fill: the accent blue, faint, over the light window.
inline bool isIdleCapsule(const QColor& c) {
    return c.blue() > 200 && c.red() > 150 && c.blue() - c.red() > 12;
}
// A waiting run's fill: the system orange, faint.
inline bool isWaitingCapsule(const QColor& c) {
    return c.red() > 200 && c.red() - c.blue() > 20 && c.green() > c.blue();
}

struct Capsules {
    int top = -1;
    QList<QPair<int, int>> spans; // x from, x to, in window coordinates
};

// The favourite capsules in a picture of the window: the first line from the top crossed by long runs of
// the capsule fill, read a little lower, where the text has not begun yet.
inline Capsules findCapsules(const QImage& window) {
    Capsules found;
    for (int y = 0; y < window.height() && found.top < 0; ++y) {
        int run = 0;
        for (int x = 0; x < window.width(); ++x) {
            run = isIdleCapsule(window.pixelColor(x, y)) ? run + 1 : 0;
            if (run >= 14) {
                found.top = y;
                break;
            }
        }
    }
    if (found.top < 0)
        return found;
    const int y = found.top + 2;
    int start = -1;
    for (int x = 0; x <= window.width(); ++x) {
        const bool in = x < window.width() && isIdleCapsule(window.pixelColor(x, y));
        if (in && start < 0)
            start = x;
        if (!in && start >= 0) {
            // Runs closer than the 6 between capsules belong to the same one.
            if (!found.spans.isEmpty() && start - found.spans.last().second < 4)
                found.spans.last().second = x - 1;
            else
                found.spans.append({start, x - 1});
            start = -1;
        }
    }
    found.spans.erase(std::remove_if(found.spans.begin(), found.spans.end(),
                                     [](const QPair<int, int>& s) { return s.second - s.first < 12; }),
                      found.spans.end());
    return found;
}

} // namespace FavoriteCapsules
