#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a popup of `size` opens for the control at `anchor` (Qt coordinates): centred under it, above it
// when there is no room below, and kept inside the screen's usable area `available`.
QPoint popupPlacement(const QRect& anchor, QSize size, const QRect& available);
