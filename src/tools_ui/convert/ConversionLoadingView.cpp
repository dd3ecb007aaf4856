/*
 * Draws the waiting state of the conversion panel and animates it without a timer of its own. The
 * first show starts a chain in which each scheduled tick advances the dots and the spinner and
 * then schedules the next one. The view owns the step counter and the spinner only reads it
 * through a pointer, so a tick must change the counter before it asks for a repaint.
 */
#include "tools_ui/convert/ConversionLoadingView.h"

#include "platform/Scheduler.h"
#include "tools_ui/convert/ConversionSheetParts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A small ring with a gap that turns a step at each tick.
class Spinner final : public QWidget {
public:
    explicit Spinner(const int* step, QWidget* parent)
        : QWidget(parent)
        , m_step(step) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.6f);
        QPen pen(color, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign
        // therefore turns the ring clockwise: step 1 starts at -90 degrees, step 2 at -180, and
        // 270 degrees are drawn each time.
        painter.drawArc(ring, -(*m_step * 90) * 16, 270 * 16);
    }

private:
    const int* m_step;
};

} // namespace

ConversionLoadingView::ConversionLoadingView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("conversionLoadingView"));
    setFixedSize(480, 140);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    m_spinner = new Spinner(&m_spin, this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_label = new QLabel(text(), this);
    m_label->setObjectName(QStringLiteral("scanningText"));
    m_label->setForegroundRole(QPalette::PlaceholderText);
    m_label->setFont(ConversionSheetParts::sized(font(), 12));
    // Reserving the width of the longest text keeps the centred label from shifting as dots come
    // and go.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(QStringLiteral("Scanning files...")));
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString ConversionLoadingView::text() const {
    return QStringLiteral("Scanning files") + m_dots;
}

void ConversionLoadingView::tick() {
    // The dots run 0, 1, 2, 3 and back to 0.
    if (m_dots.size() > 2)
        m_dots.clear();
    else
        m_dots += QLatin1Char('.');
    m_spin = (m_spin + 1) % 4;
    m_label->setText(text());
    m_spinner->update();
}

void ConversionLoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show must not start a second chain, which would double the speed.
    if (!m_started) {
        m_started = true;
        schedule();
    }
}

void ConversionLoadingView::schedule() {
    Scheduler::shared().after(tickMs, this, [this] {
        tick();
        schedule();
    });
}
