#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace RunningBrimvale {

// The program `process` starts is killed when the test ends, however it ends: a failed check, an abort,
// the test's time running out. Call before starting it, from the thread that starts it (the kernel
// sends the signal when that thread ends).
inline void endsWithTest(QProcess& process) {
    process.setChildProcessModifier([test = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test ended before the line above.
        if (::getppid() != test)
            ::_exit(1);
    });
}

// Whether the started program has ended within `ms`. QProcess::waitForFinished answers false for a
// process whose end an earlier event loop has already seen, so the state is asked first.
inline bool ended(QProcess& process, int ms = 20'000) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

} // namespace RunningBrimvale
