/*
 * Paints one topic as a clickable rounded card: a symbol in a disc with the title beside it, then
 * the wrapped subtitle and a hint to open or close. The height follows from the width, because the
 * subtitle may wrap, and the last measurement is kept for repeated layout requests. Measuring and
 * painting each add up the same vertical steps on their own, so a change to one needs the same
 * change in the other. Topic and selection are fixed at construction; showing another state takes
 * a new card.
 */
#include "tutorial_ui/TutorialTopicCard.h"

#include "platform/LegibleColor.h"
#include "tutorial_ui/MockView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QFont titleFont() {
    return TutorialColors::font(13, QFont::DemiBold);
}
QFont subtitleFont() {
    return TutorialColors::font(11);
}
QFont hintFont() {
    return TutorialColors::font(10, QFont::DemiBold);
}
} // namespace

TutorialTopicCard::TutorialTopicCard(TutorialTopic topic, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_topic(topic)
    , m_selected(isSelected) {
    setObjectName(QStringLiteral("topicCard-%1").arg(topic.id()));
    // The button's text is not painted by the base class, as paintEvent draws everything. It and
    // the accessible texts still describe the card to assistive tools.
    setText(topic.title());
    setAccessibleName(topic.title());
    setAccessibleDescription(topic.subtitle());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize TutorialTopicCard::sizeHint() const {
    return QSize(300, heightForWidth(300));
}

int TutorialTopicCard::heightForWidth(int width) const {
    // Asked on every frame while the page below moves the rows: the wrapped text is measured once a width.
    if (width == m_measuredWidth)
        return m_measuredHeight;
    m_measuredWidth = width;
    // The width alone can serve as the key because the card's topic never changes.
    m_measuredHeight = measuredHeight(width);
    return m_measuredHeight;
}

// Adds up from the top: margin 14, disc 34, gap 10, subtitle, gap 10, hint line, margin 14. With a
// subtitle 15 high and a hint line of 13 that is 82 + 28 = 110, above the minimum of 96.
int TutorialTopicCard::measuredHeight(int width) const {
    const qreal inner = width - 28;
    const QFontMetricsF subtitle(subtitleFont());
    // The 1000 is only room to wrap in; the returned rectangle is as high as the lines really
    // need.
    const qreal subtitleHeight =
        subtitle.boundingRect(QRectF(0, 0, inner, 1000), Qt::TextWordWrap, m_topic.subtitle()).height();
    const qreal height = 14 + 34 + 10 + subtitleHeight + 10 + MockPaint::lineHeight(hintFont()) + 14;
    return std::max(96, int(std::ceil(height)));
}

// Uses the painted card's radius of 16, so a press in the empty corner outside the curve, such as
// at (0, 0), does not count as a click.
bool TutorialTopicCard::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    return shape.contains(pos);
}

void TutorialTopicCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_topic.accent();
    const QColor primary = TutorialColors::primary();
    // Half a pixel in, so that a border one pixel wide falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    MockPaint::roundedRect(painter, card, 16,
                           m_selected ? TutorialColors::withOpacity(accent, 0.14) : QColor(0, 0, 0, 11),
                           m_selected ? TutorialColors::withOpacity(accent, 0.45) : QColor(0, 0, 0, 20));
    if (hasFocus())
        MockPaint::roundedRect(painter, card.adjusted(1, 1, -1, -1), 15, Qt::transparent,
                               TutorialColors::withOpacity(accent, 0.8), 2);

    // The small texts stand out from the card over the page behind it.
    const QColor ground =
        LegibleColor::over(m_selected ? TutorialColors::withOpacity(accent, 0.14) : QColor(0, 0, 0, 11),
                           palette().color(QPalette::Window));
    const QColor secondary =
        LegibleColor::ink(TutorialColors::secondary(), {ground}, LegibleColor::thinTextFloor);

    const QRectF inner = card.adjusted(14, 14, -14, -14);
    const QRectF disc(inner.left(), inner.top(), 34, 34);
    painter.setBrush(TutorialColors::withOpacity(accent, m_selected ? 0.24 : 0.18));
    painter.setPen(QPen(TutorialColors::withOpacity(accent, m_selected ? 0.45 : 0.22), 1));
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    MockPaint::symbol(painter, m_topic.icon(), disc, 15, accent);
    MockPaint::text(painter, QRectF(disc.right() + 16, disc.top(), inner.right() - disc.right() - 16, 34),
                    m_topic.title(), titleFont(), primary);

    // From here y runs down the card: the disc ends at 48.5, the subtitle starts at 58.5, and with
    // a subtitle 15 high the hint starts at 83.5.
    qreal y = disc.bottom() + 10;
    const QFontMetricsF subtitle(subtitleFont());
    const QRectF subtitleBox = subtitle.boundingRect(QRectF(inner.left(), y, inner.width(), 1000),
                                                     Qt::TextWordWrap, m_topic.subtitle());
    painter.setFont(subtitleFont());
    painter.setPen(secondary);
    painter.drawText(QRectF(inner.left(), y, inner.width(), subtitleBox.height()), Qt::TextWordWrap,
                     m_topic.subtitle());
    y += subtitleBox.height() + 10;
    MockPaint::text(painter, QRectF(inner.left(), y, inner.width(), MockPaint::lineHeight(hintFont())),
                    m_selected ? QStringLiteral("Click to close") : QStringLiteral("Click to open"),
                    hintFont(), m_selected ? accent : secondary);
}
