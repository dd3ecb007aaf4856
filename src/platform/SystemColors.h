#pragma once

#include <QColor>

// The system colours the program paints with: fixed tables of our own, light and dark, since desktops
// publish no such palette. Needs a QGuiApplication for the colour scheme; without one it is light.
class SystemColors final {
public:
    SystemColors() = delete;

    // Whether the desktop asks for a dark colour scheme.
    static bool isDark();
    // The colour of primary text.
    static QColor label(bool dark);
    static QColor label() { return label(isDark()); }
    static QColor accent(bool dark);
    static QColor accent() { return accent(isDark()); }
    static QColor purple(bool dark);
    static QColor purple() { return purple(isDark()); }
    static QColor orange(bool dark);
    static QColor orange() { return orange(isDark()); }
    static QColor secondaryLabel(bool dark);
    static QColor secondaryLabel() { return secondaryLabel(isDark()); }
    static QColor tertiaryLabel(bool dark);
    static QColor tertiaryLabel() { return tertiaryLabel(isDark()); }
    static QColor separator(bool dark);
    static QColor separator() { return separator(isDark()); }
    // The fill of text fields and similar controls.
    static QColor controlBackground(bool dark);
    static QColor controlBackground() { return controlBackground(isDark()); }
};
