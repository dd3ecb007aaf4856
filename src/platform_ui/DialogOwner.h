#pragma once

class QWidget;

// Dialogs belong to the window the user is working in: made transient for it, the window manager keeps
// them above it and gives them the focus; on top like the tool panels, which are themselves on top.
namespace DialogOwner {

// The open modal dialog, else the active window; nullptr while the program has none.
QWidget* current();
// Keeps `dialog`, already a child of its owner (or of none), above the always-on-top windows.
void keepOnTop(QWidget* dialog);

} // namespace DialogOwner
