#pragma once

#include <QString>

// Puts a secret on the clipboard the way password managers do: marked with the hint that clipboard
// histories honour (x-kde-passwordManagerHint: secret), and cleared after clearDelayMs if the clipboard
// still holds it. Main thread only.
class SecretClipboard final {
public:
    SecretClipboard() = delete;

    static constexpr int clearDelayMs = 60000;

    static void copy(const QString& secret);
};
