#pragma once

// Whether the program can listen to keys pressed for other programs (global hot keys): an X11 session
// allows it; a Wayland session does not. Never asks the user.
class InputMonitoring final {
public:
    InputMonitoring() = delete;

    static bool preflight();
};
