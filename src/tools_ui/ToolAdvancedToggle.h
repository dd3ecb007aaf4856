#pragma once

#include <QToolButton>

// The "Advanced" / "Simple" switch at the top right of a tool window.
class ToolAdvancedToggle final : public QToolButton {
    Q_OBJECT
public:
    ToolAdvancedToggle(const QFont& font, QWidget* parent);
    // Shows what pressing it will switch to.
    void setAdvanced(bool advanced);
};
