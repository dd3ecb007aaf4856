#pragma once

#include <QColor>

#include <initializer_list>

// Small text and symbols stand out from what they are drawn on by at least 4.5 to 1, the contrast ratio
// of the web's accessibility guidelines. These change a theme's colour only where it falls short, and
// then the least that reaches the floor. Strokes thinner than a pixel never show their full colour:
// their colour asks for more (`thinTextFloor`) so that their drawn pixels still reach 4.5.
namespace LegibleColor {

constexpr double smallTextFloor = 4.5;
constexpr double thinTextFloor = 5.5;

// The colour seen where `top` (with its opacity) is drawn over the opaque `under`.
QColor over(const QColor& top, const QColor& under);
// Of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);
// `ink` over each of the opaque `grounds`, its opacity raised the least that stands out by `floor` on
// all of them; when opaque is not enough, darkened (or on a dark ground lightened) the least.
QColor ink(const QColor& ink, std::initializer_list<QColor> grounds, double floor = smallTextFloor);
// A fill under opaque `text`, drawn over each of the opaque `unders`: first more opaque, then darker
// (for light text) or lighter (for dark text), the least that lets the text stand out by `floor`.
QColor fillUnder(const QColor& text, const QColor& fill, std::initializer_list<QColor> unders,
                 double floor = smallTextFloor);
// A translucent window's fill as it may be seen: over a black and over a white desktop.
QColor overBlack(const QColor& fill);
QColor overWhite(const QColor& fill);

} // namespace LegibleColor
