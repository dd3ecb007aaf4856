#pragma once

// What the whole-run drivers of widgets share: an application that times every event the main thread
// handles at the outermost level, and event-loop spinning.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>

#include <algorithm>
#include <vector>

class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longestWhat =
                QStringLiteral("%1 to %2").arg(int(event->type())).arg(receiver->metaObject()->className());
        }
        m_steps.push_back(ns);
        if (event->type() == QEvent::Paint)
            m_painted = true;
        --m_depth;
        return handled;
    }
    void reset() {
        m_longestNs = 0;
        m_longestWhat.clear();
        m_painted = false;
        m_steps.clear();
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    // The event type and receiver of the longest step.
    QString longestWhat() const { return m_longestWhat; }
    // A shared machine preempts now and then: the step below which 99 % of them stay.
    double percentile99Ms() {
        if (m_steps.empty())
            return 0;
        std::sort(m_steps.begin(), m_steps.end());
        return double(m_steps[m_steps.size() * 99 / 100]) / 1e6;
    }
    std::size_t stepCount() const { return m_steps.size(); }
    bool painted() const { return m_painted; }

    static TimedApplication* instance() {
        return static_cast<TimedApplication*>(QCoreApplication::instance());
    }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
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
