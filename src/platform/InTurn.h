#pragma once

#include <QFuture>
#include <QThreadPool>

#include <functional>

// Work that must not hold up the main thread, yet must happen in the order it was asked for (pastes
// that name files, trashing): each piece runs on the global pool once the one before it has ended, so
// what it posts back to the main thread arrives in that order too. The pool is waited for when the
// program ends. Call from the main thread only.
inline void runInTurn(std::function<void()> work) {
    static QFuture<void> last = QtFuture::makeReadyFuture();
    last = last.then(QThreadPool::globalInstance(), std::move(work));
}
