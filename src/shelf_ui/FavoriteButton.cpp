/*
 * Draws one favourite as a clickable capsule and reports clicks through runRequested, leaving the
 * run itself to the receiver. Its owner pushes in a State; setState starts or stops the spinner
 * and asks for a new layout only when the size may change. All geometry grows from contentSize:
 * capsuleRect adds the padding, sizeHint the overhang, and hit testing and painting use that same
 * capsule. The shake is only a shift of the painter, worked out from m_shake at each paint.
 */
#include "shelf_ui/FavoriteButton.h"

#include "favorites/FavoriteNames.h"
#include "platform/AnimatedValue.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "shelf_ui/FavoriteMenus.h"
#include "shelf_ui/FavoriteShakeEffect.h"
#include "shelf_ui/RingStyle.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfWindowTheme.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int symbolSide = 11;
constexpr int itemSpacing = 4;
constexpr int padX = 7;
constexpr int padY = 4;
constexpr int iconOnlyMinWidth = 12;
constexpr int badgeMinSide = 12;
constexpr int badgePadX = 3;
constexpr int spinnerPeriodMs = 900;

QFont themedFont(AppTheme theme, int pixels, QFont::Weight weight) {
    return ShelfFonts::font(theme, pixels, weight);
}

// A running button has a symbol slot even in nameOnly mode, because the spinner is drawn there.
bool showsSymbol(ShelfFavoriteButtonDisplayMode mode, bool running) {
    return mode != ShelfFavoriteButtonDisplayMode::nameOnly || running;
}

bool showsName(ShelfFavoriteButtonDisplayMode mode) {
    return mode != ShelfFavoriteButtonDisplayMode::iconOnly;
}
} // namespace

// m_shake starts at shakeCount, so a button built with a count of 3 rests at 3 and shakes only
// when shakeTo brings another number.
FavoriteButton::FavoriteButton(const QUuid& shelfID, const ShelfFavoriteAction& favorite, int shakeCount,
                               QWidget* parent)
    : QAbstractButton(parent)
    , m_shelfID(shelfID)
    , m_favorite(favorite)
    , m_shake(new AnimatedValue(shakeCount, this)) {
    setObjectName(QStringLiteral("favoriteButton"));
    setFocusPolicy(Qt::NoFocus);
    const QString help = FavoriteNames::favoriteHelpText(favorite);
    setToolTip(help);
    setAccessibleName(displayName());
    setAccessibleDescription(help);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT runRequested(m_favorite); });
    connect(m_shake, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));

    m_spinner.setStartValue(0.0);
    m_spinner.setEndValue(360.0);
    m_spinner.setDuration(spinnerPeriodMs);
    // Minus one repeats the turn until stop() is called.
    m_spinner.setLoopCount(-1);
    connect(&m_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QString FavoriteButton::displayName() const {
    return FavoriteNames::favoriteDisplayName(m_favorite);
}

QColor FavoriteButton::favoritesTint(AppTheme theme, bool dark) {
    return ShelfWindowTheme::accentColor(theme, dark);
}

QColor FavoriteButton::backgroundColor(const State& state) {
    if (state.position)
        return RingStyle::withOpacity(SystemColors::orange(state.dark), 0.18);
    switch (state.feedback) {
    case FavoriteRunFeedback::failure:
        return RingStyle::withOpacity(SystemColors::red(state.dark), 0.18);
    case FavoriteRunFeedback::success:
        return RingStyle::withOpacity(SystemColors::green(state.dark), 0.2);
    case FavoriteRunFeedback::running:
        return RingStyle::withOpacity(favoritesTint(state.theme, state.dark), 0.2);
    case FavoriteRunFeedback::idle:
        break;
    }
    // Idle takes the same tint as a running favourite, only fainter: 0.12 against 0.2.
    return RingStyle::withOpacity(favoritesTint(state.theme, state.dark), 0.12);
}

void FavoriteButton::setState(const State& state) {
    if (state == m_state)
        return;
    // Compared before m_state is overwritten. Only these three fields reach contentSize: a
    // nameOnly button that starts running, for one, grows by 11 + 4 = 15 pixels. The badge needs
    // no new layout, as its room is part of sizeHint at all times.
    const bool resized = state.displayMode != m_state.displayMode || state.theme != m_state.theme ||
                         state.running != m_state.running;
    m_state = state;
    // A change of state in the middle of a run leaves the spinner turning from where it is.
    // Stopping it afterwards also ends the repaints it causes.
    if (m_state.running && m_spinner.state() != QAbstractAnimation::Running)
        m_spinner.start();
    else if (!m_state.running)
        m_spinner.stop();
    if (resized)
        updateGeometry();
    update();
}

QString FavoriteButton::badgeText() const {
    return m_state.position ? FavoriteNames::positionBadgeText(*m_state.position) : QString();
}

bool FavoriteButton::isShowingSpinner() const {
    return m_state.running;
}

qreal FavoriteButton::shakeOffset() const {
    const FavoriteShakeEffect effect{shakeAmount, shakesPerUnit, m_shake->value()};
    return effect.effectValue(QSizeF(capsuleRect().size())).dx();
}

void FavoriteButton::shakeTo(int count) {
    // Time grows with the number of steps, counted from the last target and not from the value
    // shown: from 2 to 5 takes 3 * 450 = 1350 ms. An unchanged count does nothing, since animateTo
    // returns early.
    m_shake->animateTo(count, shakeDurationMs * std::max(1, qAbs(count - int(m_shake->target()))),
                       AnimatedValue::Curve::easeInOut);
}

QFont FavoriteButton::nameFont() const {
    return themedFont(m_state.theme, 11, QFont::Normal);
}

QFont FavoriteButton::symbolFont() const {
    return themedFont(m_state.theme, 10, QFont::DemiBold);
}

// Measures symbol and name without padding. A name 40 pixels wide beside its symbol gives 11 + 4 +
// 40 = 55; iconOnly gives 12, the larger of 11 and its minimum.
QSize FavoriteButton::contentSize() const {
    const ShelfFavoriteButtonDisplayMode mode = m_state.displayMode;
    const QFontMetrics metrics(nameFont());
    int width = 0;
    int height = symbolSide;
    if (showsSymbol(mode, m_state.running))
        width = mode == ShelfFavoriteButtonDisplayMode::iconOnly ? std::max(symbolSide, iconOnlyMinWidth)
                                                                 : symbolSide;
    if (showsName(mode)) {
        if (width > 0)
            width += itemSpacing;
        width += metrics.horizontalAdvance(displayName());
        height = std::max(height, metrics.height());
    }
    return {width, height};
}

QRect FavoriteButton::capsuleRect() const {
    const QSize content = contentSize();
    // Starts at (5, 5) to leave the overhang free. Content 55 wide makes a capsule of 55 + 14 =
    // 69.
    return {sideOverhang, topOverhang, content.width() + 2 * padX, content.height() + 2 * padY};
}

QSize FavoriteButton::sizeHint() const {
    const QRect capsule = capsuleRect();
    // Overhang is added on both sides but only at the top, as nothing is drawn below the capsule:
    // 69 wide becomes 79.
    return {capsule.width() + 2 * sideOverhang, capsule.height() + topOverhang};
}

bool FavoriteButton::hitButton(const QPoint& pos) const {
    // The overhang does not count as the button, not even where the badge covers it. The resting
    // capsule is tested, so a shake does not move the target away from the pointer.
    return capsuleRect().contains(pos);
}

void FavoriteButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so capsule, content and badge shake as one. A shift beyond
    // sideOverhang would be cut off at the widget's edge.
    painter.translate(shakeOffset(), 0);

    // Held as a QRectF because its right() is left plus width; QRect's would be one less and would
    // move the text box and the badge.
    const QRectF capsule = capsuleRect();
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, backgroundColor(m_state));

    const QColor ink = RingStyle::withOpacity(favoritesTint(m_state.theme, m_state.dark), 0.9);
    const ShelfFavoriteButtonDisplayMode mode = m_state.displayMode;
    const QSize content = contentSize();
    qreal x = capsule.left() + padX;
    const qreal midY = capsule.center().y();
    if (showsSymbol(mode, m_state.running)) {
        const qreal slot = mode == ShelfFavoriteButtonDisplayMode::iconOnly ? content.width() : symbolSide;
        // Centres the symbol in its slot: in iconOnly mode the slot is 12 wide and the symbol 11,
        // so it moves in by half a pixel.
        const QRectF box(x + (slot - symbolSide) / 2, midY - symbolSide / 2.0, symbolSide, symbolSide);
        if (m_state.running) {
            RingStyle::strokeArc(painter, box.center(), symbolSide - 2, 1.6, ink,
                                 m_spinner.currentValue().toReal(), 0.75, true);
        } else {
            const QPixmap symbol =
                SymbolImage::pixmap(FavoriteNames::toolSymbol(m_favorite.tool), QSize(symbolSide, symbolSide),
                                    ink, devicePixelRatioF());
            painter.drawPixmap(box.topLeft(), symbol);
        }
        x += slot + itemSpacing;
    }
    if (showsName(mode)) {
        painter.setFont(nameFont());
        painter.setPen(ink);
        // Leaves the name just the width contentSize measured: with the capsule from 5 to 74 and x
        // at 27, that is 74 - 7 - 27 = 40.
        const QRectF textBox(x, capsule.top(), capsule.right() - padX - x, capsule.height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, displayName());
    }

    if (m_state.position) {
        const QFont badgeFont = themedFont(m_state.theme, 7, QFont::Bold);
        const QString text = badgeText();
        const QFontMetrics metrics(badgeFont);
        // Short text gets the minimum side: 4 pixels plus 6 of padding is 10, raised to 12. Text 9
        // wide makes 15, and the pill stretches.
        const qreal width = std::max<qreal>(badgeMinSide, metrics.horizontalAdvance(text) + 2 * badgePadX);
        const qreal height = std::max<qreal>(badgeMinSide, metrics.height());
        // The right end stays on the edge of the hinted size and the top at 0, so a wider badge
        // grows to the left over the capsule.
        const QRectF badge(capsule.right() + sideOverhang - width, capsule.top() - topOverhang, width,
                           height);
        QPainterPath pill;
        pill.addRoundedRect(badge, height / 2, height / 2);
        painter.fillPath(pill, SystemColors::orange(m_state.dark));
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

QMenu* FavoriteButton::contextMenu() {
    // As a child of the button, the menu goes with it if it has not been deleted before.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("favoriteButtonMenu"));
    QAction* run = menu->addAction(QStringLiteral("Run"));
    connect(run, &QAction::triggered, this, [this] { Q_EMIT runRequested(m_favorite); });
    FavoriteMenus::addButtonEditingItems(*menu, m_shelfID, m_favorite);
    return menu;
}

void FavoriteButton::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself on closing;
    // otherwise each secondary click would leave one more behind under the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
