#pragma once

#include <QColor>

// The system colours the program paints with: fixed tables of our own, light and dark, since desktops
// publish no such palette, and the one place that names them. Needs a QGuiApplication for the colour
// scheme; without one it is light. A few views paint one variant in both schemes and pass it explicitly.
class SystemColors final {
public:
    SystemColors() = delete;

    // Whether the desktop asks for a dark colour scheme.
    static bool isDark();
    // The colour of primary text.
    static QColor label(bool dark);
    static QColor label() { return label(isDark()); }
    // Blue.
    static QColor accent(bool dark);
    static QColor accent() { return accent(isDark()); }
    static QColor purple(bool dark);
    static QColor purple() { return purple(isDark()); }
    static QColor orange(bool dark);
    static QColor orange() { return orange(isDark()); }
    static QColor red(bool dark);
    static QColor red() { return red(isDark()); }
    static QColor green(bool dark);
    static QColor green() { return green(isDark()); }
    static QColor yellow(bool dark);
    static QColor teal(bool dark);
    static QColor cyan(bool dark);
    static QColor mint(bool dark);
    static QColor indigo(bool dark);
    static QColor pink(bool dark);
    static QColor grey(bool dark);
    static QColor secondaryLabel(bool dark);
    static QColor secondaryLabel() { return secondaryLabel(isDark()); }
    static QColor tertiaryLabel(bool dark);
    static QColor tertiaryLabel() { return tertiaryLabel(isDark()); }
    // Text colours of a second kind: primary text at 85 % and grey-blue secondary and tertiary text, as
    // the tutorial paints them.
    static QColor translucentLabel(bool dark);
    static QColor greySecondaryLabel(bool dark);
    static QColor greyTertiaryLabel(bool dark);
    static QColor separator(bool dark);
    static QColor separator() { return separator(isDark()); }
    // The fill of text fields and similar controls.
    static QColor controlBackground(bool dark);
    static QColor controlBackground() { return controlBackground(isDark()); }
};
