#pragma once

#include <QAccessible>

class QWidget;

// What a screen reader reads of widgets that Qt cannot describe by itself. A widget given a role here is
// read with that role, its accessible name (a window's title when it has none), a press action when it
// can be clicked and, for a choice, whether it is the chosen one; its hidden children are left out.
// The program's named popup windows (the shelf list) are read among its windows, where Qt lists none.
namespace Accessibility {

// Before the widget is first read, i.e. in its constructor.
void setRole(QWidget* widget, QAccessible::Role role);
// A choice (radio button, page tab): whether it is the chosen one. Readers are told of a change.
void setChosen(QWidget* widget, bool chosen);

} // namespace Accessibility
