#pragma once

#include <QObject>

// Captures new screenshots into a shelf while running. Only start and stop exist so far.
class ScreenshotWatcher final : public QObject {
    Q_OBJECT
public:
    static ScreenshotWatcher& shared();

    // Does nothing while running.
    void start();
    // Does nothing while stopped.
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    explicit ScreenshotWatcher(QObject* parent = nullptr);
    bool m_running = false;
};
