#pragma once

#include <QProcess>

namespace RunningBrimvale {

// Whether the started program has ended within `ms`. QProcess::waitForFinished answers false for a
// process whose end an earlier event loop has already seen, so the state is asked first.
inline bool ended(QProcess& process, int ms = 20'000) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

} // namespace RunningBrimvale
