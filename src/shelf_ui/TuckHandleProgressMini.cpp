/*
 * Draws a small badge that fades between a symbol and the state of a job, and cancels a running
 * job on a click. Each phase signal goes through phaseChanged, which copies the phase into the
 * ring, the shown case and the fade; paintEvent draws from those copies without asking the job
 * again. Show and hide events also switch the ring, so that it counts as shown only while the
 * badge is visible and the job runs.
 */
#include "shelf_ui/TuckHandleProgressMini.h"

#include "shelf_ui/CompletedRingView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
using Case = ShelfProgressState::Phase::Case;
constexpr int activeFadeMs = 200;
} // namespace

TuckHandleProgressMini::TuckHandleProgressMini(ShelfProgressState* progress, const QColor& color,
                                               const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_color(color)
    , m_icon(icon)
    , m_colors(RingStyle::defaultColors())
    , m_shownCase(progress->phase().kind())
    , m_ring(RingStyle::miniMetrics)
    , m_active(m_shownCase == Case::idle ? 0 : 1) {
    setFixedSize(sizeHint());
    // The strip shows the cross on hover for every job, favourite runs too.
    m_ring.setShowsCancelOnHover(true);
    // A badge made while a job already runs has to take up its percent here, since no signal
    // repeats it.
    m_ring.restart(progress->phase().percent());
    connect(&m_ring, &ProgressRingView::changed, this, qOverload<>(&QWidget::update));
    connect(&m_active, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(progress, &ShelfProgressState::phaseChanged, this, &TuckHandleProgressMini::phaseChanged);
}

void TuckHandleProgressMini::setIcon(const QString& symbolName) {
    if (symbolName == m_icon)
        return;
    m_icon = symbolName;
    update();
}

void TuckHandleProgressMini::setColors(const RingStyle::Colors& colors) {
    m_colors = colors;
    update();
}

void TuckHandleProgressMini::phaseChanged() {
    const ShelfProgressState::Phase phase = m_progress->phase();
    // Entering the running case restarts the ring at the job's percent; later percents of the same
    // run only move it. The test needs the previous case, so m_shownCase is replaced after it.
    if (phase.kind() != m_shownCase && phase.isRunning())
        m_ring.restart(phase.percent());
    else if (phase.isRunning())
        m_ring.setPercent(phase.percent());
    m_shownCase = phase.kind();
    m_ring.setShown(isVisible() && phase.isRunning());
    m_active.animateTo(phase.kind() == Case::idle ? 0 : 1, activeFadeMs, AnimatedValue::Curve::easeInOut);
    update();
}

void TuckHandleProgressMini::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the parent widget and makes the release arrive here.
    event->accept();
}

void TuckHandleProgressMini::mouseReleaseEvent(QMouseEvent* event) {
    // A release dragged off the badge cancels nothing, and the progress object may be gone by now.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !m_progress)
        return;
    if (!m_progress->phase().isRunning())
        return;
    m_progress->cancel();
}

void TuckHandleProgressMini::enterEvent(QEnterEvent* event) {
    m_ring.setHovering(true);
    QWidget::enterEvent(event);
}

void TuckHandleProgressMini::leaveEvent(QEvent* event) {
    m_ring.setHovering(false);
    QWidget::leaveEvent(event);
}

void TuckHandleProgressMini::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Phases are still recorded while the badge is hidden, so the recorded case tells whether the
    // ring is due.
    m_ring.setShown(m_shownCase == Case::running);
}

void TuckHandleProgressMini::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ring.setShown(false);
}

void TuckHandleProgressMini::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(badgeSize / 2.0, badgeSize / 2.0);
    const qreal active = m_active.value();
    // With the fade at 0.25 the symbol is painted at opacity 0.75 and the ring over it at 0.25; at
    // 1 the symbol is skipped.
    if (active < 1) {
        painter.setOpacity(1 - active);
        // 9 points, in the primary style.
        RingStyle::drawSymbol(painter, m_icon, centre, 9, m_colors.primary);
    }
    if (active > 0 && m_shownCase != Case::idle) {
        painter.setOpacity(active);
        switch (m_shownCase) {
        case Case::running:
            m_ring.paint(painter, centre, m_colors);
            break;
        case Case::done:
            CompletedRingView{m_colors.green, QStringLiteral("checkmark")}.paint(painter, centre,
                                                                                 RingStyle::miniMetrics);
            break;
        case Case::error:
            CompletedRingView{m_colors.red, QStringLiteral("xmark")}.paint(painter, centre,
                                                                           RingStyle::miniMetrics);
            break;
        case Case::idle:
            break;
        }
    }
}
