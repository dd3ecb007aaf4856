#include "tutorial_ui/SpringProgress.h"

#include <algorithm>

SpringProgress::SpringProgress(QObject* parent)
    : QObject(parent) {
}

SpringProgress::~SpringProgress() {
    stop();
}

void SpringProgress::start(double response, double dampingFraction) {
    stop();
    m_curve = SpringCurve(response, dampingFraction);
    m_startMs = Scheduler::shared().monotonicMs();
    m_value = 0;
    m_running = true;
    const quint64 generation = m_generation;
    Q_EMIT changed();
    if (generation == m_generation)
        schedule(0);
}

void SpringProgress::finish() {
    if (!isRunning())
        return;
    stop();
    m_value = 1;
    Q_EMIT changed();
    Q_EMIT finished();
}

void SpringProgress::stop() {
    ++m_generation;
    m_running = false;
    if (m_call)
        Scheduler::shared().cancel(m_call);
    m_call = 0;
}

void SpringProgress::schedule(qint64 elapsedMs) {
    // The last frame lands exactly when the spring settles.
    const qint64 left = m_curve.settleMs() - elapsedMs;
    m_call = Scheduler::shared().after(int(std::clamp<qint64>(left, 1, frameMs)), this, [this] { frame(); });
}

void SpringProgress::frame() {
    m_call = 0;
    const qint64 elapsed = Scheduler::shared().monotonicMs() - m_startMs;
    if (elapsed >= m_curve.settleMs()) {
        m_running = false;
        m_value = 1;
        Q_EMIT changed();
        Q_EMIT finished();
        return;
    }
    m_value = m_curve.valueAt(double(elapsed) / 1000);
    const quint64 generation = m_generation;
    Q_EMIT changed();
    // A receiver may have started or stopped it again.
    if (generation == m_generation)
        schedule(elapsed);
}
