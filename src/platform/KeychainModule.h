#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The narrow face of the keyring module (libbrimvale_keychain, KeychainModule.cpp): QtKeychain, libsecret
// and GIO are loaded only when a secret is first asked for or kept.
namespace KeychainModule {

enum class Job { read, write, remove };
enum class Outcome { done, missing, refused, noService };
// A read's text comes with `done`.
using Finished = std::function<void(Outcome outcome, const QString& text)>;

struct Table {
    // Starts one job on the desktop's secret service. `finished` runs on `receiver`'s thread, never after
    // `receiver` is gone, when the job ends, and with noService once `timeoutMs` have passed without an
    // answer; the caller keeps whichever comes first.
    void (*start)(Job job, const QString& service, const QString& account, const QString& secret,
                  QObject* receiver, int timeoutMs, Finished finished);
};

inline constexpr const char* name = "keychain";
inline constexpr const char* entry = "brimvaleKeychainModule";

} // namespace KeychainModule
