/*
 * Draws a flat switch from one flag that it does not store, so the owner calls setAdvanced again
 * after a change of mode.
 */
#include "tools_ui/ToolAdvancedToggle.h"

#include "platform_ui/SymbolImage.h"

ToolAdvancedToggle::ToolAdvancedToggle(const QFont& font, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("advancedButton"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFont(font);
    setAdvanced(false);
}

void ToolAdvancedToggle::setAdvanced(bool advanced) {
    setText(advanced ? QStringLiteral("Simple") : QStringLiteral("Advanced"));
    setAccessibleName(text());
    // The pixmap keeps the tint and pixel ratio of this call; a new palette shows after the next
    // one.
    setIcon(QIcon(
        SymbolImage::pixmap(advanced ? QStringLiteral("chevron.up") : QStringLiteral("slider.horizontal.3"),
                            QSize(12, 12), palette().color(QPalette::PlaceholderText), devicePixelRatioF())));
}
