/*
 * Shows a content widget at a height equal to its full height times the value of m_motion, 0 for
 * closed and 1 for open. setOpen and springOpen give the motion its target; apply turns the
 * current value into visibility, opacity and a new size request. It then emits heightChanged, from
 * which the owner can resize its window. The content keeps its full height throughout, and this
 * widget's edges clip it.
 */
#include "tools_ui/ToolSectionReveal.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

ToolSectionReveal::ToolSectionReveal(QWidget* content, const SpringCurve& spring, QWidget* parent,
                                     Motion motion)
    : QWidget(parent)
    , m_content(content)
    , m_spring(spring)
    , m_entry(motion)
    , m_motion(new AnimatedValue(0.0, this, AnimatedValue::Clock::scheduler)) {
    connect(m_motion, &AnimatedValue::changed, this, &ToolSectionReveal::apply);
    m_content->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read once, so the content needs its layout and wrapping rows before it is handed over.
    policy.setHeightForWidth(m_content->hasHeightForWidth());
    setSizePolicy(policy);
    hide();
}

void ToolSectionReveal::setOpen(bool open, bool animated) {
    if (animated) {
        springOpen(open, m_spring);
        return;
    }
    const double target = open ? 1.0 : 0.0;
    // A spring already on its way to this target runs on, so a repeated setOpen without animation
    // does not cut it short.
    if (m_motion->target() != target)
        m_motion->setImmediately(target);
}

void ToolSectionReveal::springOpen(bool open, const SpringCurve& spring) {
    const double target = open ? 1.0 : 0.0;
    if (m_motion->target() == target)
        return;
    m_motion->springTo(target, spring);
    apply();
}

int ToolSectionReveal::contentHeight(int width) const {
    // A wrapping note is as tall as the width it is given makes it.
    if (width > 0 && m_content->hasHeightForWidth())
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

// A content height of 120 gives 60 at 0.5 and 126 at 1.05; a spring that dips below 0 gives 0.
int ToolSectionReveal::shownHeight(int full) const {
    return int(std::lround(full * std::max(0.0, m_motion->value())));
}

QSize ToolSectionReveal::sizeHint() const {
    const QSize content = m_content->sizeHint();
    return {content.width(), shownHeight(content.height())};
}

QSize ToolSectionReveal::minimumSizeHint() const {
    // Equal to the hint, so a layout cannot squeeze the section below its current height.
    return sizeHint();
}

bool ToolSectionReveal::hasHeightForWidth() const {
    return m_content->hasHeightForWidth();
}

int ToolSectionReveal::heightForWidth(int width) const {
    return shownHeight(contentHeight(width));
}

bool ToolSectionReveal::event(QEvent* event) {
    // The content's own layout changed (a row inside it appeared or went).
    if (event->type() == QEvent::LayoutRequest) {
        // No layout manages the content here, so its new height is set by hand and then passed up.
        placeContent();
        updateGeometry();
        Q_EMIT heightChanged();
    }
    return QWidget::event(event);
}

void ToolSectionReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

// With a full height of 100 and 40 shown, moveFromTop puts the top at -60, so the lowest 40 pixels
// show. When a spring overshoots, min keeps the top at 0.
void ToolSectionReveal::placeContent() {
    const int full = contentHeight(width());
    // Moving in from the top, the content's bottom edge leads; unfolding, its top stays put.
    const int top = m_entry == Motion::moveFromTop ? std::min(0, height() - full) : 0;
    m_content->setGeometry(0, top, width(), full);
}

void ToolSectionReveal::apply() {
    const double value = m_motion->value();
    const bool settled = !m_motion->isMoving();
    // A value of 0 alone does not hide the section, since an opening spring starts there.
    setVisible(!(settled && value <= 0));
    if (settled) {
        // An effect renders through an offscreen picture; a section at rest draws directly.
        setGraphicsEffect(nullptr);
        // setGraphicsEffect has deleted the old effect, so the pointer must not be kept.
        m_fade = nullptr;
    } else {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(std::clamp(value, 0.0, 1.0));
    }
    updateGeometry();
    placeContent();
    Q_EMIT heightChanged();
}
