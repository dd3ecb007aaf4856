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
};
