/*
 * Shows a runner's queue in a popup and keeps it in step while it is open. The constructor builds
 * the fixed parts once; refresh then reads the runner, shows or hides those parts, rebuilds the
 * waiting rows when they differ from m_shownRows, and ends with fitToContent, which sets the
 * height and moves the popup to its anchor. Clearing through the popup's own button takes another
 * path: refresh leaves the old rows standing and starts m_leaving, whose steps shrink and fade
 * them in leaveStep until an empty rebuild removes them.
 */
#include "shelf_ui/FavoriteQueuePopover.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "platform/SystemColors.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfWindowTheme.h"
#include "tools_ui/ToolWindowStyle.h"
#include "windows_ui/PopupPlacement.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const SpringCurve quickSpring(0.2, 0.8);

constexpr int rowSpacing = 8;
constexpr int waitingSpacing = 6;
// Room left for a row's text beside its badge.
constexpr int rowTextWidth = FavoriteQueuePopover::popoverWidth - 2 * FavoriteQueuePopover::inset -
                             FavoriteQueueIndexBadge::diameter - rowSpacing;

enum class TextStyle { headline, subheadlineSemibold, caption, body };

QFont styledFont(TextStyle style) {
    const AppTheme theme = AppSettings::shared().theme();
    switch (style) {
    case TextStyle::headline:
        return AppThemes::nsFont(theme, 13, QFont::Bold);
    case TextStyle::subheadlineSemibold:
        return AppThemes::nsFont(theme, 11, QFont::DemiBold);
    case TextStyle::caption:
        return AppThemes::nsFont(theme, 10, QFont::Normal);
    // Leaves the switch for the return below, which also gives every path a result.
    case TextStyle::body:
        break;
    }
    return AppThemes::nsFont(theme, 12, QFont::Normal);
}

bool popoverIsDark() {
    return ToolWindowStyle::isDark(AppSettings::shared().theme());
}

QLabel* styledLabel(const QString& objectName, TextStyle style, bool secondary, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Favourite names can be edited, so anything in them that looks like markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(styledFont(style));
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemColors::secondaryLabel(popoverIsDark()));
        label->setPalette(palette);
    }
    return label;
}

// One line, cut with an ellipsis where it would not fit; the whole text stays in the tooltip.
void setOneLine(QLabel* label, const QString& text) {
    // rowTextWidth is 285 - 2 * 12 - 16 - 8 = 237 pixels. The text is measured in the label's
    // present font, so the font has to be set before this call, as styledLabel does.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, rowTextWidth);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

QToolButton* borderlessButton(const QString& objectName, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(styledFont(TextStyle::body));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText,
                     ShelfWindowTheme::accentColor(AppSettings::shared().theme(), SystemColors::isDark()));
    button->setPalette(palette);
    return button;
}
} // namespace

FavoriteQueueIndexBadge::FavoriteQueueIndexBadge(int position, QWidget* parent)
    : QWidget(parent)
    , m_text(FavoriteNames::positionBadgeText(position)) {
    setObjectName(QStringLiteral("favoriteQueueIndexBadge"));
    setFixedSize(diameter, diameter);
}

void FavoriteQueueIndexBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColors::orange(popoverIsDark()));
    painter.drawEllipse(QRectF(rect()));
    QFont font;
    // Set in pixels because the badge has a fixed pixel size.
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    // drawText uses the pen, which was switched off for the circle.
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

FavoriteQueuePopover::FavoriteQueuePopover(FavoriteRunner& runner, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_runner(&runner)
    , m_leaving(1) {
    setObjectName(QStringLiteral("favoriteQueuePopover"));
    // The popup deletes itself once closed, so whoever keeps a pointer to it must be able to
    // notice that.
    setAttribute(Qt::WA_DeleteOnClose);
    ToolWindowStyle::apply(this, AppSettings::shared().theme());
    setFixedWidth(popoverWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_header = new QHBoxLayout;
    m_header->setSpacing(rowSpacing);
    m_title = styledLabel(QStringLiteral("favoriteQueueTitle"), TextStyle::headline, false, this);
    m_title->setText(FavoriteQueueContent::popoverTitle);
    // The two buttons share a container so that placeButtons can move them together.
    m_buttons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(rowSpacing);
    m_cancelCurrent = borderlessButton(QStringLiteral("cancelCurrentButton"),
                                       FavoriteQueueContent::cancelCurrentText, m_buttons);
    m_clearWaiting = borderlessButton(QStringLiteral("clearWaitingButton"),
                                      FavoriteQueueContent::clearWaitingText, m_buttons);
    buttons->addWidget(m_cancelCurrent);
    buttons->addWidget(m_clearWaiting);
    m_header->addWidget(m_title);
    m_header->addWidget(m_buttons);
    m_header->addStretch(1);
    column->addLayout(m_header);
    connect(m_cancelCurrent, &QToolButton::clicked, this, [this] {
        if (m_runner)
            FavoriteQueueContent::cancelCurrentFavoriteRun(*m_runner);
    });
    connect(m_clearWaiting, &QToolButton::clicked, this, &FavoriteQueuePopover::clearWaiting);

    m_runningRow = new QWidget(this);
    m_runningRow->setObjectName(QStringLiteral("favoriteQueueRunningRow"));
    auto* running = new QHBoxLayout(m_runningRow);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(rowSpacing);
    // The running favourite is number 1; the waiting rows take their numbers from the content.
    running->addWidget(new FavoriteQueueIndexBadge(1, m_runningRow), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_runningNow =
        styledLabel(QStringLiteral("favoriteQueueRunningNow"), TextStyle::caption, true, m_runningRow);
    m_runningNow->setText(FavoriteQueueContent::runningNowText);
    m_runningLabel = styledLabel(QStringLiteral("favoriteQueueRunningLabel"), TextStyle::subheadlineSemibold,
                                 false, m_runningRow);
    lines->addWidget(m_runningNow);
    lines->addWidget(m_runningLabel);
    running->addLayout(lines);
    running->addStretch(1);
    column->addWidget(m_runningRow);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("favoriteQueueWaitingRows"));
    m_waitingLayout = new QVBoxLayout(m_waiting);
    m_waitingLayout->setContentsMargins(0, 0, 0, 0);
    m_waitingLayout->setSpacing(waitingSpacing);
    // rebuildWaitingRows and leaveStep cast the widget's effect to this type without a check, so
    // it must stay an opacity effect.
    m_waiting->setGraphicsEffect(new QGraphicsOpacityEffect(m_waiting));
    column->addWidget(m_waiting);

    m_emptyText = styledLabel(QStringLiteral("favoriteQueueEmptyText"), TextStyle::caption, true, this);
    column->addWidget(m_emptyText);

    connect(&runner, &FavoriteRunner::stateChanged, this, &FavoriteQueuePopover::refresh);
    connect(&m_leaving, &AnimatedValue::changed, this, &FavoriteQueuePopover::leaveStep);
    refresh();
}

void FavoriteQueuePopover::popUp(const QRect& anchor) {
    // Stored before refresh, because fitToContent does not move the popup while the anchor is
    // null, as in the constructor's refresh. Refreshing before show lets the popup appear at its
    // final size and place.
    m_anchor = anchor;
    refresh();
    show();
    raise();
}

void FavoriteQueuePopover::refresh() {
    if (!m_runner)
        return;
    const FavoriteQueueContent::Popover content = FavoriteQueueContent::favoriteQueuePopover(*m_runner);
    // The visibility is set first because placeButtons counts just the buttons that are not
    // hidden.
    m_cancelCurrent->setVisible(content.showsCancelCurrent);
    m_clearWaiting->setVisible(content.showsClearWaiting);
    placeButtons();
    m_runningRow->setVisible(content.runningLabel.has_value());
    setOneLine(m_runningLabel, content.runningLabel.value_or(QString()));
    // The rows fold away only when the clear came from clearWaiting. If the last waiting run
    // leaves the queue in another way, the flag is down and the branch below removes its row at
    // once.
    if (content.waiting.isEmpty() && !m_shownRows.isEmpty() && m_springNextClear) {
        // Emptied now, so that further refreshes during the fold find no difference and leave the
        // animation alone. A new waiting run does differ, and its rebuild ends the fold.
        m_shownRows.clear();
        // At least 1, since leaveStep takes 0 to mean that nothing is leaving and would not reach
        // the rebuild that removes the rows.
        m_leavingHeight = std::max(1, m_waiting->height());
        m_leaving.springTo(0, quickSpring);
    } else if (content.waiting != m_shownRows) {
        rebuildWaitingRows(content.waiting);
    }
    m_emptyText->setText(content.emptyText);
    m_emptyText->setVisible(!content.emptyText.isEmpty());
    fitToContent();
}

// The buttons follow the title on its row while they fit there, else they take the row under it.
void FavoriteQueuePopover::placeButtons() {
    // Each button shown costs its width plus 8 pixels of spacing. With 261 pixels available, a
    // title of 90 and buttons of 100 and 70 need 90 + 108 + 78 = 276, so the buttons get their own
    // row.
    int needed = m_title->sizeHint().width();
    for (QToolButton* button : {m_cancelCurrent, m_clearWaiting}) {
        // isHidden tells of the button itself; isVisible would also be false while the popup is
        // not yet open.
        if (!button->isHidden())
            needed += rowSpacing + button->sizeHint().width();
    }
    m_buttons->setVisible(!m_cancelCurrent->isHidden() || !m_clearWaiting->isHidden());
    const bool ownRow = needed > popoverWidth - 2 * inset;
    if (ownRow == m_buttonsOnOwnRow)
        return;
    m_buttonsOnOwnRow = ownRow;
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (ownRow) {
        m_header->removeWidget(m_buttons);
        // Index 1 lies between the title's row, item 0 of the column, and the running row.
        column->insertWidget(1, m_buttons, 0, Qt::AlignLeft);
    } else {
        column->removeWidget(m_buttons);
        m_header->insertWidget(1, m_buttons);
    }
}

void FavoriteQueuePopover::rebuildWaitingRows(const QList<FavoriteQueueContent::PopoverRow>& rows) {
    // Cleared before the value is reset, so that a change signalled by the reset makes leaveStep
    // return at once instead of coming back here.
    m_leavingHeight = 0;
    m_leaving.setImmediately(1);
    // A new opacity effect starts at 0.7, so the first rows need this as much as rows that follow
    // a fold.
    static_cast<QGraphicsOpacityEffect*>(m_waiting->graphicsEffect())->setOpacity(1);
    // leaveStep fixes the height, which sets both limits; both are released so that new rows get
    // the room they need.
    m_waiting->setMinimumHeight(0);
    m_waiting->setMaximumHeight(QWIDGETSIZE_MAX);
    while (QLayoutItem* item = m_waitingLayout->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget is deleted separately.
        delete item->widget();
        delete item;
    }
    for (const FavoriteQueueContent::PopoverRow& row : rows) {
        auto* line = new QWidget(m_waiting);
        line->setObjectName(QStringLiteral("favoriteQueueRow"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(rowSpacing);
        layout->addWidget(new FavoriteQueueIndexBadge(row.position, line), 0, Qt::AlignVCenter);
        QLabel* title = styledLabel(QStringLiteral("favoriteQueueRowTitle"), TextStyle::caption, false, line);
        setOneLine(title, row.title);
        layout->addWidget(title, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        m_waitingLayout->addWidget(line);
    }
    m_waiting->setVisible(!rows.isEmpty());
    m_shownRows = rows;
}

void FavoriteQueuePopover::clearWaiting() {
    if (!m_runner)
        return;
    // Up just for the length of this call, so only a refresh raised inside it starts the fold.
    m_springNextClear = true;
    m_runner->clearFavoriteQueue();
    m_springNextClear = false;
}

void FavoriteQueuePopover::leaveStep() {
    if (m_leavingHeight <= 0)
        return;
    const double shown = std::clamp(m_leaving.value(), 0.0, 1.0);
    static_cast<QGraphicsOpacityEffect*>(m_waiting->graphicsEffect())->setOpacity(shown);
    // A starting height of 40 at a value of 0.25 leaves 10 pixels.
    m_waiting->setFixedHeight(int(std::lround(m_leavingHeight * shown)));
    if (m_leaving.value() == m_leaving.target())
        rebuildWaitingRows({});
    fitToContent();
}

// Fits the height to what is shown and keeps the popup attached to its control.
void FavoriteQueuePopover::fitToContent() {
    // Activated first so that the size hint takes in widgets just shown, hidden or moved.
    layout()->activate();
    setFixedHeight(layout()->sizeHint().height());
    if (m_anchor.isNull())
        return;
    QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(popupPlacement(m_anchor, size(), screen->availableGeometry()));
}

void FavoriteQueuePopover::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const bool retro = AppSettings::shared().theme() == AppTheme::retro;
    painter.setPen(retro ? QColor(Qt::black) : palette().color(QPalette::Mid));
    // One less each way, because a one-pixel outline of the full rectangle would fall outside at
    // the right and bottom.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FavoriteQueuePopover::mousePressEvent(QMouseEvent* event) {
    // A click on the ring that closes the popup must not open it again at once.
    if (!rect().contains(event->position().toPoint()) && m_anchor.contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base handler closes a popup on a press outside it, so the attribute has to be set before
    // this call.
    QFrame::mousePressEvent(event);
}

void FavoriteQueuePopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A flag that is already down is left alone, so hiding does not clear it twice.
    if (m_runner && m_runner->showFavoriteQueuePopover())
        m_runner->setShowFavoriteQueuePopover(false);
}
