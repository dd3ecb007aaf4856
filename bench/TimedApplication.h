#pragma once

// What the whole-run drivers of widgets share: an application that times every event the main thread
// handles at the outermost level, and event-loop spinning.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>

#include <algorithm>
#include <ctime>
#include <vector>

// CPU time the calling thread has used.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer && receiver != m_driver)
            ++m_timerEvents;
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuNs();
        // Read before the event is handled: handling may delete both.
        const QEvent::Type type = event->type();
        const char* receiverClass = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longestCpuNs = threadCpuNs() - cpuBefore;
            // Wall time far above the thread's own CPU time is the machine's doing, not ours.
            m_longestWhat = QStringLiteral("%1 event %2 (step %3 of %5, %4 ms on the CPU)")
                                .arg(QLatin1String(receiverClass))
                                .arg(int(type))
                                .arg(m_steps.size() + 1)
                                .arg(double(m_longestCpuNs) / 1e6, 0, 'f', 1);
        }
        m_steps.push_back(ns);
        if (type == QEvent::Paint)
            m_painted = true;
        --m_depth;
        return handled;
    }
    void reset() {
        m_longestNs = 0;
        m_longestCpuNs = 0;
        m_timerEvents = 0;
        m_longestWhat.clear();
        m_painted = false;
        m_steps.clear();
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    // The main thread's own CPU time in the longest step.
    double longestCpuMs() const { return double(m_longestCpuNs) / 1e6; }
    // The receiver and event type of the longest step, its place among the steps and its CPU time.
    QString longestWhat() const { return m_longestWhat.arg(m_steps.size()); }
    // A shared machine preempts now and then: the step below which 99 % of them stay.
    double percentile99Ms() {
        if (m_steps.empty())
            return 0;
        std::sort(m_steps.begin(), m_steps.end());
        return double(m_steps[m_steps.size() * 99 / 100]) / 1e6;
    }
    std::size_t stepCount() const { return m_steps.size(); }
    bool painted() const { return m_painted; }
    // Timer events since reset(), but for those of the driver's own waits.
    int timerEvents() const { return m_timerEvents; }
    void setDriver(const QObject* driver) { m_driver = driver; }

    static TimedApplication* instance() {
        return static_cast<TimedApplication*>(QCoreApplication::instance());
    }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
    int m_timerEvents = 0;
    const QObject* m_driver = nullptr;
    QString m_longestWhat;
    std::vector<qint64> m_steps;
    bool m_painted = false;
};

inline void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Done> bool spinUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
