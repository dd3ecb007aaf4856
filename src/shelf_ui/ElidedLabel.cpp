#include "shelf_ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// The size QLabel gives one line of plain text, from one layout of the text instead of the three QLabel
// makes for its two hints: the same sizes, for every shelf window's header as it opens.
QSize ElidedLabel::textSize() const {
    ensurePolished();
    const QFont shownFont = font();
    if (!m_textBounds.isValid() || m_sizedText != text() || m_sizedFont != shownFont) {
        // Centring is left out of the measure, as QLabel leaves it out; the width asked for does not
        // matter to a line that does not wrap.
        const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags =
            int(QStyle::visualAlignment(direction, alignment())) & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
        m_textBounds = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text()).size();
        m_sizedText = text();
        m_sizedFont = shownFont;
    }
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    return QSize(m_textBounds.width() + extra + margins.left() + margins.right(),
                 m_textBounds.height() + extra + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize ElidedLabel::sizeHint() const {
    return textSize();
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for the ellipsis at least, so a squeezed name still shows that it goes on.
    const QSize full = textSize();
    return {std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2), full.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment() | Qt::TextSingleLine), shownText());
}
