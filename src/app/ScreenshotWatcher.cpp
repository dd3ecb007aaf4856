/*
 * Keeps one running flag for the process and announces its changes; a repeated start or stop emits
 * nothing.
 */
#include "app/ScreenshotWatcher.h"

ScreenshotWatcher& ScreenshotWatcher::shared() {
    // Never deleted, so it outlasts static destruction.
    static ScreenshotWatcher* watcher = new ScreenshotWatcher;
    return *watcher;
}

ScreenshotWatcher::ScreenshotWatcher(QObject* parent)
    : QObject(parent) {
}

void ScreenshotWatcher::start() {
    if (m_running)
        return;
    m_running = true;
    Q_EMIT runningChanged(true);
}

void ScreenshotWatcher::stop() {
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT runningChanged(false);
}
