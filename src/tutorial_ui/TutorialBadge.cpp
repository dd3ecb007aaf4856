/*
 * Sets a short text beside a symbol on a tinted ground. sizeHint() counts the wrapped lines to
 * find the height and paintContent() draws them; both go through lines() and badgeFont(), so
 * measuring and drawing agree. The size is computed once and the lines again only when the text
 * area's width changes.
 */
#include "tutorial_ui/TutorialBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr qreal maxTextWidth = 260;

QFont badgeFont() {
    return TutorialColors::font(11);
}

// The text's lines within `width`, the second cut with an ellipsis when more would follow.
QStringList lines(const QString& text, qreal width) {
    const QFontMetricsF metrics(badgeFont());
    QTextLayout layout(text, badgeFont());
    layout.beginLayout();
    QStringList result;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        // The second line takes all the remaining text, not just what the layout put there;
        // elidedText() leaves it whole if it fits and shortens it otherwise.
        if (result.size() == 1) {
            const QString rest = text.mid(line.textStart()).trimmed();
            result << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result << part;
    }
    layout.endLayout();
    return result;
}
} // namespace

TutorialBadge::TutorialBadge(QString text, QString icon, QColor accent, QWidget* parent)
    : MockView(parent)
    , m_text(std::move(text))
    , m_icon(std::move(icon))
    , m_accent(std::move(accent)) {
}

QSize TutorialBadge::sizeHint() const {
    // A default QSize is invalid, which marks the hint as not yet computed.
    if (m_sizeHint.isValid())
        return m_sizeHint;
    const qreal natural = MockPaint::textWidth(m_text, badgeFont()) + 1;
    const qreal width = std::min(natural, maxTextWidth);
    const qsizetype count = lines(m_text, width).size();
    const qreal height = std::max<qreal>(12, MockPaint::lineHeight(badgeFont()) * qreal(count)) + 14;
    // Symbol 12, gap 6 and side padding 20 add 38, so a text of natural width 400 is held to 260
    // and gives a badge 298 wide. These numbers must match the insets in paintContent().
    m_sizeHint = QSize(int(std::ceil(width + 12 + 6 + 20)), int(std::ceil(height)));
    return m_sizeHint;
}

void TutorialBadge::paintContent(QPainter& painter, const QRectF& content) {
    MockPaint::roundedRect(painter, content, 10, TutorialColors::withOpacity(m_accent, 0.10));
    const QRectF inner = content.adjusted(10, 7, -10, -7);
    MockPaint::symbol(painter, m_icon, QRectF(inner.left(), inner.top(), 12, inner.height()), 11, m_accent);
    const QRectF textArea = inner.adjusted(18, 0, 0, 0);
    const QFont font = badgeFont();
    // The initial -1 differs from the width of a laid-out badge, so its first paint fills the
    // lines.
    if (m_linesWidth != textArea.width()) {
        m_linesWidth = textArea.width();
        m_lines = lines(m_text, textArea.width() + 0.5);
    }
    const QStringList& shown = m_lines;
    const qreal h = MockPaint::lineHeight(font);
    // Centres the block of lines: two lines start one line height above the middle.
    qreal y = textArea.center().y() - h * qreal(shown.size()) / 2;
    for (const QString& line : shown) {
        MockPaint::text(painter, QRectF(textArea.left(), y, textArea.width() + 1, h), line, font,
                        TutorialColors::secondary());
        y += h;
    }
}
