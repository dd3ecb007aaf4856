#pragma once

#include "platform/ToolProcess.h"

#include <QMutex>

#include <memory>

// Shared between an archive job and whoever may cancel it (the progress ring's cancel handler). One
// token may serve a whole series of builds; each build registers its tool here before it starts it.
// Every member function may be called from any thread.
class ArchiveCancellationToken final {
public:
    ArchiveCancellationToken() = default;
    ArchiveCancellationToken(const ArchiveCancellationToken&) = delete;
    ArchiveCancellationToken& operator=(const ArchiveCancellationToken&) = delete;

    // Replaces the registered tool; a token that was already cancelled interrupts it at once.
    void setProcess(std::shared_ptr<ToolProcess::Group> process);
    // Marks the token cancelled for good and interrupts the registered tool, if any.
    void cancel();
    bool cancelled() const;

private:
    mutable QMutex m_lock;
    std::shared_ptr<ToolProcess::Group> m_process;
    bool m_cancelled = false;
};
