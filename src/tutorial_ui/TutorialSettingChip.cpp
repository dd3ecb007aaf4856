/*
 * Draws a small tinted tile with an upper-case label line over a larger value line, and reports a
 * size that fits both. Setting a new value stores it and schedules a repaint, which lays out the
 * two lines from their measured heights.
 */
#include "tutorial_ui/TutorialSettingChip.h"

#include <QPainter>

#include <cmath>

TutorialSettingChip::TutorialSettingChip(QString label, QString value, QColor accent, QWidget* parent)
    : MockView(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_accent(std::move(accent)) {
}

void TutorialSettingChip::setValue(const QString& value) {
    m_value = value;
    update();
}

QSize TutorialSettingChip::sizeHint() const {
    // These are paintContent's terms: two line heights, the gap of 3, and 12 for the 6 above and
    // below. Change both together, or the value line gets cut.
    const qreal height = MockPaint::lineHeight(TutorialColors::font(8, QFont::DemiBold)) + 3 +
                         MockPaint::lineHeight(TutorialColors::font(11, QFont::DemiBold)) + 12;
    // Rounded up, since a fraction lost here would come off the lower line.
    return QSize(150, int(std::ceil(height)));
}

void TutorialSettingChip::paintContent(QPainter& painter, const QRectF& content) {
    MockPaint::roundedRect(painter, content, 9, TutorialColors::withOpacity(m_accent, 0.08));
    const QFont small = TutorialColors::font(8, QFont::DemiBold);
    const QFont big = TutorialColors::font(11, QFont::DemiBold);
    // Six above and below: this face's lines are taller than the points they stand for.
    const QRectF inner = content.adjusted(10, 6, -10, -6);
    const qreal h1 = MockPaint::lineHeight(small);
    MockPaint::text(painter, QRectF(inner.left(), inner.top(), inner.width(), h1), m_label.toUpper(), small,
                    TutorialColors::tertiary());
    MockPaint::text(painter,
                    QRectF(inner.left(), inner.top() + h1 + 3, inner.width(), MockPaint::lineHeight(big)),
                    m_value, big, TutorialColors::primary());
}
