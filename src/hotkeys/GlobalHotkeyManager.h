#pragma once

#include <QString>

// Asks whether the program may listen to keys pressed for other programs, and keeps the settings'
// mirror of the answer current. An X11 session allows it; a Wayland session does not, and the caller
// tells the user why (the refusal texts) instead of opening a settings page. Main thread only.
class GlobalHotkeyManager final {
public:
    static GlobalHotkeyManager& shared();

    static inline const QString refusalTitle = QStringLiteral("Input Monitoring");
    static inline const QString refusalText =
        QStringLiteral("This session does not let Brimvale listen to keys pressed in other programs, "
                       "so its global hot keys cannot work. They work in an X11 session.");

    // Refreshes the settings' flag; returns the answer.
    bool requestInputMonitoring();

private:
    GlobalHotkeyManager() = default;
};
