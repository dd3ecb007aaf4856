/*
 * Cancels across threads: one mutex guards flag and process, so whichever of setProcess and cancel
 * comes second sees what the first stored and interrupts.
 */
#include "tools/archive/ArchiveCancellationToken.h"

#include <QMutexLocker>

void ArchiveCancellationToken::setProcess(std::shared_ptr<ToolProcess::Group> process) {
    bool wasCancelled = false;
    {
        QMutexLocker lock(&m_lock);
        m_process = process;
        wasCancelled = m_cancelled;
    }
    // Signalled outside the lock, so a slow signal never holds up another thread's cancel.
    if (wasCancelled && process)
        process->interrupt();
}

void ArchiveCancellationToken::cancel() {
    // The copied pointer keeps the group alive once the lock is released.
    std::shared_ptr<ToolProcess::Group> process;
    {
        QMutexLocker lock(&m_lock);
        m_cancelled = true;
        process = m_process;
    }
    if (process)
        process->interrupt();
}

bool ArchiveCancellationToken::cancelled() const {
    QMutexLocker lock(&m_lock);
    return m_cancelled;
}
