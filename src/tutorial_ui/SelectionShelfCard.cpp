/*
 * Draws a shelf whose rows can be selected and then lifted together, as at the start of a drag.
 * The set of selected positions changes at once, while one DemoValue for each row fades its
 * highlight and a shared one moves the lifted rows. Each of these values asks for a repaint as it
 * changes. entryRect() is the single source for where a row is, lift included, so painting and any
 * other user of it agree.
 */
#include "tutorial_ui/SelectionShelfCard.h"

#include "tutorial_ui/MockShelfCard.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Used for both the size hint and the row positions; a text line of 12 gives 24.
qreal entryHeight() {
    return MockPaint::lineHeight(TutorialColors::font(10)) + 12;
}
} // namespace

SelectionShelfCard::SelectionShelfCard(QString title, QString icon, QColor color, QList<Row> rows,
                                       qreal width, QWidget* parent)
    : MockView(parent)
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_color(std::move(color))
    , m_rows(std::move(rows))
    , m_width(width) {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Values and rows go by the same index, so both lists must stay equally long.
        m_rowSelection.push_back(std::make_unique<DemoValue>(0));
        connect(m_rowSelection.back().get(), &DemoValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(&m_liftValue, &DemoValue::changed, this, qOverload<>(&QWidget::update));
}

QVariantList SelectionShelfCard::selectedList() const {
    QList<int> sorted(m_selected.begin(), m_selected.end());
    // A QSet has no fixed order; sorting makes {3, 0, 1} come out as 0, 1, 3 every time.
    std::sort(sorted.begin(), sorted.end());
    QVariantList list;
    for (int position : sorted)
        list << position;
    return list;
}

void SelectionShelfCard::setSelected(const QSet<int>& selected) {
    m_selected = selected;
    // Goes through all rows, so those no longer selected fade out as well. A position beyond the
    // last row lights nothing but stays in m_selected.
    for (std::size_t i = 0; i < m_rowSelection.size(); ++i)
        m_rowSelection[i]->moveTo(selected.contains(int(i)) ? 1 : 0, Motion::spring(0.3, 0.82));
    update();
}

void SelectionShelfCard::setLiftSelection(bool lift) {
    m_lift = lift;
    m_liftValue.moveTo(lift ? 1 : 0, Motion::spring(0.32, 0.8));
    update();
}

QSize SelectionShelfCard::sizeHint() const {
    const qreal body =
        12 + entryHeight() * qreal(m_rows.size()) + 3 * qreal(std::max<qsizetype>(0, m_rows.size() - 1));
    const qreal height = MockShelfCard::headerHeight() + 1 + body;
    return QSize(int(std::ceil(m_width)) + 2 * shadowMargin(), int(std::ceil(height)) + 2 * shadowMargin());
}

QRectF SelectionShelfCard::entryRect(int position) const {
    const QRectF content = contentRect();
    // Skips the header, its divider and the upper half of the padding of 12.
    const qreal top = content.top() + MockShelfCard::headerHeight() + 1 + 6;
    QRectF entry(content.left() + 6, top + (entryHeight() + 3) * position, content.width() - 12,
                 entryHeight());
    if (m_selected.contains(position))
        entry.translate(QPointF(18, -4) * m_liftValue.value());
    return entry;
}

void SelectionShelfCard::paintContent(QPainter& painter, const QRectF& content) {
    const MockShelfCard card = MockShelfCard::current(13);
    MockShelfCard::Header header{m_title, m_icon, m_color, count(), 0.12, 0.85};
    card.paintFrame(painter, content, header, card.outline, QColor(0, 0, 0, 89), 14, 5);
    const QFont font = TutorialColors::font(10);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        const QRectF entry = entryRect(int(i));
        const double selection = m_rowSelection[std::size_t(i)]->value();
        // The shadow darkens with the lift, up to an alpha of 51, and is skipped while the lift is
        // too small to see.
        if (m_selected.contains(int(i)) && m_liftValue.value() > 0.01)
            MockPaint::shadow(painter, entry, 8, QColor(0, 0, 0, int(51 * m_liftValue.value())), 8, {0, 4});
        // Fill and outline both scale with the row's own fade: halfway they are at 0.11 and 0.24.
        MockPaint::roundedRect(painter, entry, 8, TutorialColors::withOpacity(m_color, 0.22 * selection),
                               TutorialColors::withOpacity(m_color, 0.48 * selection));
        // Icon and name are placed from the entry, so they travel with it when it is lifted.
        const QRectF inner = entry.adjusted(8, 0, -8, 0);
        MockPaint::symbol(painter, row.icon, QRectF(inner.left(), inner.top(), 14, inner.height()), 10,
                          row.tint);
        MockPaint::text(painter, inner.adjusted(21, 0, 0, 0), row.name, font, card.text);
    }
}
