#include "tools_ui/ToolSectionReveal.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

ToolSectionReveal::ToolSectionReveal(QWidget* content, const SpringCurve& spring, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_spring(spring)
    , m_motion(new AnimatedValue(0.0, this, AnimatedValue::Clock::scheduler)) {
    connect(m_motion, &AnimatedValue::changed, this, &ToolSectionReveal::apply);
    m_content->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

void ToolSectionReveal::setOpen(bool open, bool animated) {
    const double target = open ? 1.0 : 0.0;
    if (m_motion->target() == target)
        return;
    if (!animated) {
        m_motion->setImmediately(target);
        return;
    }
    m_motion->springTo(target, m_spring);
    apply();
}

QSize ToolSectionReveal::sizeHint() const {
    const QSize content = m_content->sizeHint();
    return {content.width(), int(std::lround(content.height() * std::max(0.0, m_motion->value())))};
}

QSize ToolSectionReveal::minimumSizeHint() const {
    return sizeHint();
}

bool ToolSectionReveal::event(QEvent* event) {
    // The content's own layout changed (a row inside it appeared or went).
    if (event->type() == QEvent::LayoutRequest) {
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

void ToolSectionReveal::placeContent() {
    m_content->setGeometry(0, 0, width(), m_content->sizeHint().height());
}

void ToolSectionReveal::apply() {
    const double value = m_motion->value();
    const bool settled = !m_motion->isMoving();
    setVisible(!(settled && value <= 0));
    if (settled) {
        // An effect renders through an offscreen picture; a section at rest draws directly.
        setGraphicsEffect(nullptr);
        m_fade = nullptr;
    } else {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(std::clamp(value, 0.0, 1.0));
    }
    updateGeometry();
    Q_EMIT heightChanged();
}
