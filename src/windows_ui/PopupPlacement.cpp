/*
 * Centres the popup on the anchor, then clamps each axis.
 */
#include "windows_ui/PopupPlacement.h"

#include <algorithm>

namespace {
constexpr int gap = 2;
} // namespace

QPoint popupPlacement(const QRect& anchor, QSize size, const QRect& available) {
    int x = anchor.center().x() - size.width() / 2;
    // QRect::right() is the last pixel inside: with 0 to 99 and width 30, x stops at 70.
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    int y = anchor.bottom() + 1 + gap;
    if (y + size.height() > available.bottom() + 1)
        y = anchor.top() - gap - size.height();
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return {x, y};
}
