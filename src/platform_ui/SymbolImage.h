#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Icon names as the program stores them ("tray", "star.fill"), drawn from the Phosphor icon set
// (SymbolImage.table maps each name; ".fill" names use the fill weight). A name the table does not know
// draws a neutral fallback icon, never nothing.
class SymbolImage final {
public:
    SymbolImage() = delete;

    static bool isKnown(const QString& name);
    // `size` in device-independent pixels; the pixmap carries `devicePixelRatio`. Every drawn pixel is
    // `tint`, at the icon's coverage.
    static QPixmap pixmap(const QString& name, QSize size, QColor tint, qreal devicePixelRatio);
    // Draws the symbol's shape at that size ahead of its first `pixmap` in any colour. Any thread.
    static void prepare(const QString& name, QSize size, qreal devicePixelRatio);
    // Drawn at whatever size is asked, in the palette's text colour for the icon's mode.
    static QIcon icon(const QString& name);
};
