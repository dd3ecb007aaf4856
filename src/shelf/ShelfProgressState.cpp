/*
 * Holds the progress display of one job and signals each real change. The setters ignore equal
 * values, and the job methods are built on them. Delayed returns to idle remember the phase epoch
 * when they are armed and do nothing if it has moved on by then.
 */
#include "shelf/ShelfProgressState.h"

#include "platform/Scheduler.h"

#include <QPointer>

ShelfProgressState::ShelfProgressState(QObject* parent)
    : QObject(parent) {
}

void ShelfProgressState::setPhase(const Phase& phase) {
    // A second failure while the first is still shown is the same error on screen.
    const bool sameError = phase.kind() == Phase::Case::error && m_phase.kind() == Phase::Case::error;
    // Raised before the equality test, so even a repeated running phase outdates a pending return
    // to idle.
    if (!sameError)
        ++m_phaseEpoch;
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ShelfProgressState::setLabel(const QString& label) {
    if (label == m_label)
        return;
    m_label = label;
    Q_EMIT labelChanged();
}

void ShelfProgressState::setFileCountLabel(const QString& text) {
    if (text == m_fileCountLabel)
        return;
    m_fileCountLabel = text;
    Q_EMIT fileCountLabelChanged();
}

void ShelfProgressState::setEtaString(const QString& text) {
    if (text == m_etaString)
        return;
    m_etaString = text;
    Q_EMIT etaStringChanged();
}

void ShelfProgressState::start(const QString& title, CancelHandler cancelHandler) {
    setLabel(title);
    // Title and handler are in place before the phase changes, so a phaseChanged listener already
    // sees those of the new job.
    m_cancelHandler = std::move(cancelHandler);
    setPhase(Phase::running(0.0));
}

void ShelfProgressState::update(double fraction, const QString& fileCountLabel, const QString& etaString) {
    if (!m_phase.isRunning())
        return;
    setPhase(Phase::running(fraction));
    setFileCountLabel(fileCountLabel);
    setEtaString(etaString);
}

void ShelfProgressState::setIndeterminate(const QString& fileCountLabel) {
    if (!m_phase.isRunning())
        return;
    setPhase(Phase::running(std::nullopt));
    setFileCountLabel(fileCountLabel);
    setEtaString(QString());
}

void ShelfProgressState::reset() {
    setPhase(Phase::idle());
    setLabel(QString());
    setFileCountLabel(QString());
    setEtaString(QString());
    m_cancelHandler = {};
}

void ShelfProgressState::cancel() {
    // The handler may delete this object, so it is touched again only if the guard still holds.
    const QPointer<ShelfProgressState> guard(this);
    // Runs a copy, because the handler may replace or clear the stored one while it is running.
    if (const CancelHandler handler = m_cancelHandler)
        handler();
    if (guard)
        reset();
}

void ShelfProgressState::fail() {
    setPhase(Phase::error());
    m_cancelHandler = {};
    // Read after setPhase, so it is the epoch of this error. If that is 5 and a new job starts,
    // the epoch becomes 6 and the timer leaves the job alone. A second failure keeps 5, so the
    // first timer still ends the display.
    const quint64 epoch = m_phaseEpoch;
    Scheduler::shared().after(failureDisplayMs, this, [this, epoch] {
        if (m_phaseEpoch == epoch)
            setPhase(Phase::idle());
    });
}

void ShelfProgressState::resetAfter(int ms) {
    const quint64 epoch = m_phaseEpoch;
    Scheduler::shared().after(ms, this, [this, epoch] {
        if (m_phaseEpoch == epoch)
            reset();
    });
}
