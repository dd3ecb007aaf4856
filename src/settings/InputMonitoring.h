#pragma once

#include <QString>

// Whether the program can listen to keys pressed for other programs (global hot keys), and the settings'
// mirror of the answer. An X11 session allows it; a Wayland session does not, and the caller tells the
// user why (the refusal texts) instead of opening a settings page. Never asks the user. Main thread only.
class InputMonitoring final {
public:
    InputMonitoring() = delete;

    static inline const QString refusalTitle = QStringLiteral("Input Monitoring");
    static inline const QString refusalText =
        QStringLiteral("This session does not let Brimvale listen to keys pressed in other programs, "
                       "so its global hot keys cannot work. They work in an X11 session.");

    // The session's answer.
    static bool preflight();
    // Refreshes the settings' flag from the session; returns the answer.
    static bool refreshGranted();
};
