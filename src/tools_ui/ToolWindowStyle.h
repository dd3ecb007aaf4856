#pragma once

#include "settings/AppTheme.h"

class QColor;
class QString;
class QWidget;

// The look the tool windows share: light or dark colours by theme (system follows the desktop), the
// retro face for the retro theme.
class ToolWindowStyle final {
public:
    ToolWindowStyle() = delete;

    static bool isDark(AppTheme theme);
    // The outline of a check box, radio button or button on a light or dark tool window: 3:1 or more
    // against the window.
    static QColor controlOutline(bool dark);
    static void apply(QWidget* window, AppTheme theme);
    // A new floating tool panel above the shelves, titled and closable, in the settings' theme.
    static QWidget* newPanel(const QString& objectName, const QString& title);
    // Centres a top-level window on the primary screen's usable area.
    static void centerOnScreen(QWidget* window);
    // Centres `panel`, shows it and brings it to the front with the keyboard focus; it then stays above
    // every shelf window while it is open.
    static void present(QWidget* panel);
};
