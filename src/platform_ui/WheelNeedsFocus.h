#pragma once

// Scrolling a page never changes the value under the pointer: combo boxes, spin boxes and sliders take
// the wheel only while they have the keyboard focus, and otherwise pass it on to what scrolls around
// them. A click or Tab gives them the focus; the wheel no longer does.
namespace WheelNeedsFocus {

// For every widget of the program from now on (once; later calls do nothing).
void install();

} // namespace WheelNeedsFocus
