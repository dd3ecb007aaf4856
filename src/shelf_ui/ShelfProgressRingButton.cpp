/*
 * Paints the round button of a shelf header and turns its clicks into the idle action, the running
 * action or a cancel. Signals of the progress state and the setters change what is shown, and
 * refresh() passes that on to the ring, the tooltip and the accessible name. Each of the four
 * phases has a layer with its own presence, so on a change the old layer fades out while the new
 * one comes in. The animated values ask for a repaint as they move, and painting reads whatever
 * they hold at that moment.
 */
#include "shelf_ui/ShelfProgressRingButton.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
using Case = ShelfProgressState::Phase::Case;

const SpringCurve phaseSpring(0.3, 0.75);
const SpringCurve customizerSpring(0.2, 0.825);
const SpringCurve queueSpring(0.22, 0.8);

// The smallest scale of a layer that enters or leaves.
constexpr qreal vanishingScale = 0.00001;
} // namespace

// `progress` must not be null here, since its phase is read at once. Later it is held by a
// QPointer and may vanish before the button does, which is why tapped() and refresh() check it.
ShelfProgressRingButton::ShelfProgressRingButton(ShelfProgressState* progress, QWidget* parent)
    : QAbstractButton(parent)
    , m_progress(progress)
    , m_colors(RingStyle::defaultColors())
    , m_shownCase(progress->phase().kind())
    , m_ring(RingStyle::headerMetrics)
    , m_customizer(0)
    , m_badge(0) {
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    // The layer of the current phase starts fully in, so a button made in the middle of a job
    // shows the ring without an entrance.
    for (int i = 0; i < int(m_layers.size()); ++i) {
        m_layers[i] = new AnimatedValue(i == int(m_shownCase) ? 1 : 0, this);
        connect(m_layers[i], &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(&m_ring, &ProgressRingView::changed, this, qOverload<>(&QWidget::update));
    connect(&m_customizer, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_badge, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &ShelfProgressRingButton::tapped);
    connect(progress, &ShelfProgressState::phaseChanged, this, &ShelfProgressRingButton::phaseChanged);
    connect(progress, &ShelfProgressState::fileCountLabelChanged, this, &ShelfProgressRingButton::refresh);
    connect(progress, &ShelfProgressState::etaStringChanged, this, &ShelfProgressRingButton::refresh);
    // Connecting brings no signal for what has already happened, so the percent reached so far is
    // handed over here.
    m_ring.restart(progress->phase().percent());
    refresh();
}

QSize ShelfProgressRingButton::sizeHint() const {
    // 26 + 5 = 31 on each side: the ring area plus room for the badge to stand out.
    return {ringSize + badgeOverhang, ringSize + badgeOverhang};
}

void ShelfProgressRingButton::setIcon(const QString& symbolName) {
    if (symbolName == m_icon)
        return;
    m_icon = symbolName;
    update();
}

void ShelfProgressRingButton::setCustomizerOpen(bool open) {
    if (open == m_isCustomizerOpen)
        return;
    m_isCustomizerOpen = open;
    // The idle icon grows with this value. The check above keeps a repeated call from starting the
    // spring again.
    m_customizer.springTo(open ? 1 : 0, customizerSpring);
    refresh();
}

// Two counts are kept because the badge outlives the queue. When the count goes from 3 to 0, the
// tooltip drops it at once, while m_badgeCount stays 3 so that the badge still reads "3" as it
// shrinks away.
void ShelfProgressRingButton::setQueueCount(int count) {
    m_queueCount = count;
    if (count >= 1)
        m_badgeCount = count;
    m_badge.springTo(count >= 1 ? 1 : 0, queueSpring);
    refresh();
}

void ShelfProgressRingButton::setFavoriteActivity(bool favorite) {
    m_isFavoriteActivity = favorite;
    refresh();
}

void ShelfProgressRingButton::setColors(const RingStyle::Colors& colors) {
    m_colors = colors;
    update();
}

QString ShelfProgressRingButton::queueBadgeText(int queueCount) {
    if (queueCount < 1)
        return {};
    // 9 shows as "9" and 10 as "9+", which keeps the badge to two characters.
    return queueCount <= 9 ? tr("%1").arg(queueCount) : QStringLiteral("9+");
}

// While a job runs the remaining time comes first, then the file count, then a plain hint.
// Favourite activity replaces the phase texts altogether, and the queue is added to whatever was
// chosen: an idle shelf with the customizer closed and 2 waiting runs gives "Customize shelf · 2
// queued".
QString ShelfProgressRingButton::helpText(bool isFavoriteActivity, const ShelfProgressState::Phase& phase,
                                          const QString& etaString, const QString& fileCountLabel,
                                          bool isCustomizerOpen, int queueCount) {
    QString text;
    if (isFavoriteActivity) {
        if (!phase.isRunning())
            text = tr("View favorite activity");
        else if (!etaString.isEmpty())
            text = etaString + tr(" · click to view favorite activity");
        else if (!fileCountLabel.isEmpty())
            text = tr("Converting ") + fileCountLabel + tr(" · click to view favorite activity");
        else
            text = tr("Click to view favorite activity");
    } else {
        switch (phase.kind()) {
        case Case::idle:
            text = isCustomizerOpen ? tr("Close customizer") : tr("Customize shelf");
            break;
        case Case::done:
            text = tr("Saving…");
            break;
        case Case::error:
            text = tr("Export failed");
            break;
        case Case::running:
            if (!etaString.isEmpty())
                text = etaString + tr(" — click to cancel");
            else if (!fileCountLabel.isEmpty())
                text = tr("Converting ") + fileCountLabel + tr(" — click to cancel");
            else
                text = tr("Click to cancel");
            break;
        }
    }
    if (queueCount >= 1)
        text += tr(" · ") + QString::number(queueCount) + tr(" queued");
    return text;
}

void ShelfProgressRingButton::tapped() {
    if (!m_progress)
        return;
    switch (m_progress->phase().kind()) {
    case Case::idle:
        if (m_onIdleTap)
            m_onIdleTap();
        break;
    case Case::running:
        if (m_onRunningTap) {
            m_onRunningTap();
        } else {
            m_progress->cancel();
        }
        break;
    // A job that has ended leaves nothing to open or cancel, so the click is dropped.
    case Case::done:
    case Case::error:
        break;
    }
}

// Runs on the progress state's own signal, so m_progress is alive. The signal comes both for a new
// kind of phase and for a new percent within a running one: going from 40 to 50 percent only moves
// the ring, while going from running to done springs the layers.
void ShelfProgressRingButton::phaseChanged() {
    const ShelfProgressState::Phase phase = m_progress->phase();
    if (phase.kind() != m_shownCase) {
        if (phase.isRunning())
            m_ring.restart(phase.percent());
        // Set before the loop and before refresh(), since both read it to tell which layer is the
        // current one.
        m_shownCase = phase.kind();
        for (int i = 0; i < int(m_layers.size()); ++i)
            m_layers[i]->springTo(i == int(m_shownCase) ? 1 : 0, phaseSpring);
    } else if (phase.isRunning()) {
        m_ring.setPercent(phase.percent());
    }
    refresh();
}

// Brings the ring, tooltip and accessible name in line with the state; whatever changes an input
// of helpText() has to end here, or the tooltip goes stale.
void ShelfProgressRingButton::refresh() {
    if (!m_progress)
        return;
    m_ring.setFileCountLabel(m_progress->fileCountLabel());
    // With favourite activity the tooltip offers a view instead of a cancel, so the ring must not
    // hint at cancelling.
    m_ring.setShowsCancelOnHover(!m_isFavoriteActivity);
    // This turns off as soon as the phase leaves running, although the ring's layer is still
    // painted while it fades out.
    m_ring.setShown(isVisible() && m_shownCase == Case::running);
    setToolTip(helpText(m_isFavoriteActivity, m_progress->phase(), m_progress->etaString(),
                        m_progress->fileCountLabel(), m_isCustomizerOpen, m_queueCount));
    // The ring shows no text; a screen reader reads what the tooltip says.
    setAccessibleName(toolTip());
    update();
}

void ShelfProgressRingButton::enterEvent(QEnterEvent* event) {
    m_ring.setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ShelfProgressRingButton::leaveEvent(QEvent* event) {
    m_ring.setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void ShelfProgressRingButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // The refresh in the constructor ran while the button was not yet visible, so the ring of a
    // job already under way is switched on here.
    refresh();
}

void ShelfProgressRingButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // Only the ring has to hear of this; the next show refreshes the rest.
    m_ring.setShown(false);
}

void ShelfProgressRingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The point (13, 18) in the 31 x 31 button, which leaves 5 free above the ring area and to its
    // right.
    const QPointF centre(ringSize / 2.0, badgeOverhang + ringSize / 2.0);
    for (int i = 0; i < int(m_layers.size()); ++i) {
        const qreal presence = m_layers[i]->value();
        // Layers that are practically out are skipped, so at rest only the current phase is
        // painted.
        if (presence <= 0.001)
            continue;
        painter.save();
        // Enters and leaves by scaling about its centre while it fades.
        painter.setOpacity(std::clamp(presence, 0.0, 1.0));
        painter.translate(centre);
        // Opacity is held to 1 but the scale is not: at a presence of 1.05 the layer is drawn 5
        // percent larger and fully opaque.
        painter.scale(std::max(presence, vanishingScale), std::max(presence, vanishingScale));
        // Turns the index back into the phase it was made from, so the enum's values must run from
        // 0 to 3 to fit m_layers. The painter's origin is now the ring's centre, hence the empty
        // points passed below.
        switch (Case(i)) {
        case Case::idle:
            paintIdle(painter, {});
            break;
        case Case::running:
            m_ring.paint(painter, {}, m_colors);
            break;
        case Case::done:
            CompletedRingView{m_colors.green, QStringLiteral("checkmark")}.paint(painter, {},
                                                                                 RingStyle::headerMetrics);
            break;
        case Case::error:
            CompletedRingView{m_colors.red, QStringLiteral("xmark")}.paint(painter, {},
                                                                           RingStyle::headerMetrics);
            break;
        }
        painter.restore();
    }
    // Painted last and outside the loop, so the badge lies over every layer and does not fade with
    // a phase.
    paintBadge(painter);
}

void ShelfProgressRingButton::paintIdle(QPainter& painter, QPointF centre) const {
    // The caption text style is 10 points.
    constexpr qreal captionSize = 10;
    // From 0 (closed) to 1 (open) the icon grows from 100 to 115 percent and its opacity rises
    // from 0.75 to 1; halfway that is 107.5 percent and 0.875.
    const qreal open = m_customizer.value();
    painter.save();
    painter.translate(centre);
    painter.scale(1 + 0.15 * open, 1 + 0.15 * open);
    RingStyle::drawSymbol(painter, m_icon, {}, captionSize,
                          RingStyle::withOpacity(m_colors.primary, 0.75 + 0.25 * open));
    painter.restore();
}

void ShelfProgressRingButton::paintBadge(QPainter& painter) const {
    const qreal presence = m_badge.value();
    if (presence <= 0.001 || m_badgeCount < 1)
        return;
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    const QString text = queueBadgeText(m_badgeCount);
    const QFontMetricsF metrics(font);
    // At least 12 x 12, with 3 of padding on either side of the text. A text 8 wide gives 14; as
    // the box ends at the button's right edge, a wider badge grows to the left.
    const QSizeF size(std::max(12.0, metrics.horizontalAdvance(text) + 6), std::max(12.0, metrics.height()));
    // The ring area's top-right corner, moved 5 right and 5 up.
    const QRectF box(ringSize + badgeOverhang - size.width(), 0, size.width(), size.height());
    painter.save();
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    // The origin moves to the badge's centre so that it scales in place and not towards the
    // button's corner.
    painter.translate(box.center());
    painter.scale(std::max(presence, vanishingScale), std::max(presence, vanishingScale));
    const QRectF local(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    QPainterPath capsule;
    // A radius of half the height rounds the ends fully; at 12 x 12 the badge is a circle.
    capsule.addRoundedRect(local, size.height() / 2, size.height() / 2);
    painter.fillPath(capsule, m_colors.orange);
    painter.setFont(font);
    painter.setPen(m_colors.white);
    painter.drawText(local, Qt::AlignCenter, text);
    painter.restore();
}
