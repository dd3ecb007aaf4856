#pragma once

#include <Qt>

class QPushButton;
class QWidget;

// The default and cancel keys of a tool panel. A panel is a plain window, not a dialog, so a default
// button answers Return only while it has the focus; these shortcuts reach it from anywhere in the
// panel, a text field included. A disabled button ignores its key.
class ToolPanelKeys final {
public:
    ToolPanelKeys() = delete;

    // Return and Enter, with `modifiers`, click `defaultButton`; Escape, with `modifiers`, clicks
    // `cancelButton`. The shortcuts belong to `view` and act while its window is active.
    static void bind(QWidget* view, QPushButton* defaultButton, QPushButton* cancelButton,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};
