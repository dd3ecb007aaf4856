/*
 * Derives fonts by copying a base and changing its size, weight or family, so the base's other
 * attributes carry over.
 */
#include "tools_ui/ToolFonts.h"

QFont ToolFonts::font(const QFont& base, qreal points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QFont ToolFonts::monospaced(const QFont& base, qreal points) {
    QFont mono = font(base, points);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    return mono;
}
