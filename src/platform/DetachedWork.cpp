#include "platform/DetachedWork.h"

#include <QThread>

#include <atomic>

namespace DetachedWork {

namespace {
std::atomic<int> runningCount{0};
} // namespace

bool start(std::function<void()> work) {
    runningCount.fetch_add(1);
    // A QThread rather than a bare thread: the work may use what needs Qt's thread set-up (QProcess).
    QThread* thread = QThread::create([work = std::move(work)] {
        work();
        runningCount.fetch_sub(1);
    });
    if (!thread) {
        runningCount.fetch_sub(1);
        return false;
    }
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

int running() {
    return runningCount.load();
}

} // namespace DetachedWork
