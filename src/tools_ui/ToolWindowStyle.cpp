#include "tools_ui/ToolWindowStyle.h"

#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

namespace {
// The style draws the outline of a check box, radio button or push button a shade darker than the
// window behind it, which on a dark window (and even on a light one) leaves the control hard to find.
// The window colour such a control is given makes that shade stand out from the real window.
void outlineControls(QWidget* panel) {
    const bool dark = panel->palette().color(QPalette::Window).lightness() < 128;
    const QColor behind = ToolWindowStyle::controlOutline(dark).lighter(140);
    const auto restyle = [&behind](QWidget* control) {
        QPalette palette = control->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Window, behind);
        control->setPalette(palette);
    };
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        restyle(box);
    for (QRadioButton* radio : panel->findChildren<QRadioButton*>())
        restyle(radio);
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        // A flat button has no outline, and a styled one draws its own.
        if (!button->isFlat() && button->styleSheet().isEmpty())
            restyle(button);
    }
}
} // namespace

bool ToolWindowStyle::isDark(AppTheme theme) {
    switch (theme) {
    case AppTheme::dark:
    case AppTheme::onyx:
        return true;
    case AppTheme::light:
    case AppTheme::retro:
        return false;
    case AppTheme::system:
        return SystemColors::isDark();
    }
    return false;
}

QColor ToolWindowStyle::controlOutline(bool dark) {
    return dark ? QColor(0x8e, 0x8e, 0x93) : QColor(0x7a, 0x7a, 0x7e);
}

void ToolWindowStyle::apply(QWidget* window, AppTheme theme) {
    const bool dark = isDark(theme);
    const QColor text = SystemColors::label(dark);
    QColor background = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xf2, 0xf2, 0xf4);
    if (theme == AppTheme::onyx)
        background = QColor(0x12, 0x12, 0x14);
    if (theme == AppTheme::retro)
        background = QColor(0xee, 0xea, 0xdc);
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, dark ? background.lighter(140) : background.darker(104));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, SystemColors::accent(dark));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    QColor secondary = text;
    secondary.setAlphaF(0.55f);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Mid, dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(theme == AppTheme::retro ? AppThemes::font(theme, 12) : QFont());
}

QWidget* ToolWindowStyle::newPanel(const QString& objectName, const QString& title) {
    // A dialog rather than a utility window: window managers let utility windows fall behind a raised
    // transient window such as a shelf, while a dialog of the group stays above it. Its frame is the
    // window manager's title bar with a close button alone: a panel is sized by its content, never
    // minimised, maximised or resized.
    auto* panel = new QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    panel->setObjectName(objectName);
    panel->setWindowTitle(title);
    Accessibility::setRole(panel, QAccessible::Dialog);
    apply(panel, AppSettings::shared().theme());
    return panel;
}

void ToolWindowStyle::centerOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void ToolWindowStyle::present(QWidget* panel) {
    outlineControls(panel);
    centerOnScreen(panel);
    panel->show();
    // Shelf windows and panels are all on top; as a transient of the program's whole window group the
    // panel stays above every shelf, also when the user clicks one, and the shelf keeps the focus.
    X11Window::setTransientForGroup(panel->windowHandle());
    panel->raise();
    panel->activateWindow();
}
