/*
 * Joins a recorder field to a getter and a setter and animates a clear button in and out beside
 * it. Recording and clearing both go to the setter first and then through refresh(), which reads
 * the getter again, so the getter's value decides whether the button shows. The button's target
 * state is kept in one flag; the animation moves width, icon size and opacity towards it, and
 * settleClearButton() sets the exact final values, also when nothing is animated.
 */
#include "hotkeys_ui/HotkeyRecorderView.h"

#include "hotkeys_ui/HotkeyRecorderField.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/SpringCurve.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVariantAnimation>

namespace {
constexpr int clearIconPx = 13;
constexpr int clearSlotPx = 18;

// The spring of the button's entry and exit: response 0.22 s, damping fraction 0.825.
const SpringCurve& clearSpring() {
    static const SpringCurve spring(0.22, 0.825);
    return spring;
}
// QEasingCurve takes a plain function without captured state, hence the shared static spring.
// Progress from 0 to 1 is turned into seconds of the spring's settling time: if that were 400 ms,
// progress 0.5 would ask for the value at 0.2 s.
qreal springEasing(qreal progress) {
    return clearSpring().valueAt(progress * clearSpring().settleMs() / 1000.0);
}
} // namespace

HotkeyRecorderView::HotkeyRecorderView(Binding binding, const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , m_binding(std::move(binding)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new HotkeyRecorderField(this);
    m_field->setObjectName(QStringLiteral("hotkeyRecorderField"));
    m_field->setFixedSize(150, 26);
    m_field->setPlaceholder(placeholder);
    // The field is still recording when this runs, so refresh() leaves its text alone and just
    // updates the clear button.
    m_field->setOnComboChanged([this](std::optional<KeyCombo> combo) {
        if (m_binding.set)
            m_binding.set(combo);
        refresh();
    });
    row->addWidget(m_field, 0, Qt::AlignVCenter);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("clearHotkeyButton"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(clearToolTip);
    m_clear->setAccessibleName(clearToolTip);
    m_clear->setIconSize({clearIconPx, clearIconPx});
    m_clear->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    m_clear->setFixedSize(0, clearSlotPx);
    // The button takes ownership of the effect in setGraphicsEffect(), so the pointer captured by
    // the animation's lambda must not be deleted elsewhere.
    auto* opacity = new QGraphicsOpacityEffect(m_clear);
    opacity->setOpacity(0);
    m_clear->setGraphicsEffect(opacity);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_binding.set)
            m_binding.set(std::nullopt);
        refresh();
    });
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_animation = new QVariantAnimation(this);
    QEasingCurve easing;
    easing.setCustomType(&springEasing);
    m_animation->setEasingCurve(easing);
    m_animation->setDuration(clearSpring().settleMs());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& value) {
        // Scales from (almost) nothing at its centre while it fades in; the reverse on the way out.
        const qreal t = std::max(0.0, value.toReal());
        const int side = std::max(0, int(std::lround(clearSlotPx * std::min(t, 1.2))));
        m_clear->setFixedWidth(std::min(side, clearSlotPx + 2));
        m_clear->setIconSize(QSize(clearIconPx, clearIconPx) * std::clamp(t, 0.0, 1.2));
        opacity->setOpacity(std::clamp(t, 0.0, 1.0));
    });
    connect(m_animation, &QVariantAnimation::finished, this, &HotkeyRecorderView::settleClearButton);

    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this,
            &HotkeyRecorderView::applyAppearance);
    applyAppearance();
    refresh();
    // The first showing does not animate.
    m_animation->stop();
    settleClearButton();
}

void HotkeyRecorderView::settleClearButton() {
    // The button is hidden here and not when its exit begins, so it stays visible while it
    // shrinks.
    m_clear->setVisible(m_clearShown);
    m_clear->setFixedWidth(m_clearShown ? clearSlotPx : 0);
    m_clear->setIconSize({clearIconPx, clearIconPx});
    static_cast<QGraphicsOpacityEffect*>(m_clear->graphicsEffect())->setOpacity(m_clearShown ? 1 : 0);
}

void HotkeyRecorderView::refresh() {
    const std::optional<KeyCombo> combo = m_binding.get ? m_binding.get() : std::nullopt;
    // Setting the combination during a recording would interfere with what the field is taking in;
    // the clear button follows the getter regardless.
    if (!m_field->isRecording())
        m_field->setCombo(combo);
    showClearButton(combo.has_value(), true);
}

void HotkeyRecorderView::showClearButton(bool shown, bool animated) {
    // Repeated refreshes with the same answer neither restart a running animation nor cut it
    // short.
    if (shown == m_clearShown)
        return;
    m_clearShown = shown;
    m_animation->stop();
    if (shown)
        m_clear->setVisible(true);
    m_animation->setStartValue(shown ? 0.00001 : 1.0);
    m_animation->setEndValue(shown ? 1.0 : 0.00001);
    // An animation nobody can see is skipped and the final state set directly.
    if (animated && isVisible())
        m_animation->start();
    else
        settleClearButton();
}

void HotkeyRecorderView::applyAppearance() {
    // The pixmap has the label colour painted in, so it must be made again when the scheme
    // changes. The field looks its colours up while painting and needs just a repaint.
    m_clear->setIcon(
        QIcon(SymbolImage::pixmap(QStringLiteral("xmark.circle.fill"), QSize(clearIconPx, clearIconPx),
                                  SystemColors::secondaryLabel(), devicePixelRatioF())));
    m_field->update();
}
