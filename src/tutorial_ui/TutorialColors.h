#pragma once

#include "settings/AppTheme.h"

#include <QColor>
#include <QFont>

#include <optional>

// The named system colours the tutorial paints with (blue, purple, teal…), in the light and dark
// variants the platform defines, and the faces of its texts. The panel itself is always light.
enum class NamedColor { blue, purple, teal, orange, cyan, mint, yellow, green, indigo, pink, red, grey };

class TutorialColors final {
public:
    TutorialColors() = delete;

    static QColor named(NamedColor color, bool dark = false);
    static QColor withOpacity(QColor color, double opacity);
    // Between `from` (0) and `to` (1), channel by channel.
    static QColor mix(const QColor& from, const QColor& to, double t);
    // Primary text on the light panel and, for `dark`, inside the miniature shelves.
    static QColor primary(bool dark = false);
    static QColor secondary(bool dark = false);
    static QColor tertiary(bool dark = false);

    // The theme the miniature shelves follow (the application's, unless a test set another).
    static AppTheme theme();
    static void setThemeForTesting(std::optional<AppTheme> theme);

    // A face of `pixels` device-independent pixels (the Parts' points), in the theme's face for retro.
    static QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);
    static QFont roundedFont(qreal pixels, QFont::Weight weight);
};
