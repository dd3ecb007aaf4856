#pragma once

#include <QFont>

// The type sizes of the rename and flatten forms.
class ToolFonts final {
public:
    ToolFonts() = delete;

    // `base` at `points`, with `weight`.
    static QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(const QFont& base, qreal points);
};
