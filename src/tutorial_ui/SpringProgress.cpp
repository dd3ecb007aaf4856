/*
 * Moves a value from 0 to 1 along a spring: start() gives the frame stepper the curve's settling
 * time, and each frame samples the curve until the last one sets exactly 1.
 */
#include "tutorial_ui/SpringProgress.h"

SpringProgress::SpringProgress(QObject* parent)
    : QObject(parent)
    , m_frames(this) {
}

SpringProgress::~SpringProgress() {
    stop();
}

void SpringProgress::start(double response, double dampingFraction) {
    stop();
    m_curve = SpringCurve(response, dampingFraction);
    m_frames.start(m_curve.settleMs(), [this](qint64 elapsedMs, bool last) { frame(elapsedMs, last); });
    m_value = 0;
    m_running = true;
    Q_EMIT changed();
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
    m_running = false;
    m_frames.stop();
}

void SpringProgress::frame(qint64 elapsedMs, bool last) {
    if (last) {
        // The state is settled before the signals go out, so slots see isRunning() false and
        // value() at 1.
        m_running = false;
        m_value = 1;
        Q_EMIT changed();
        Q_EMIT finished();
        return;
    }
    m_value = m_curve.valueAt(double(elapsedMs) / 1000);
    Q_EMIT changed();
}
