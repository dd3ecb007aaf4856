#pragma once

#include "settings/AppTheme.h"

#include <QFont>
#include <QString>

class QWidget;

// The look the tool windows share: light or dark colours by theme (system follows the desktop), the
// retro face for the retro theme.
class ToolWindowStyle final {
public:
    ToolWindowStyle() = delete;

    static bool isDark(AppTheme theme);
    static void apply(QWidget* window, AppTheme theme);

    // A new tool panel: floating above the shelves, with a title bar and a close button, in the look
    // of the current theme.
    static QWidget* makePanel(const QString& objectName, const QString& title);
    // Centres `panel` on the primary screen and brings it to the front with the keyboard focus.
    static void present(QWidget* panel);

    // `base` at `points`, with `weight`.
    static QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(const QFont& base, qreal points);
};
