/*
 * Shows a given widget as a frameless popup beside the tray icon. popUp() picks the screen from
 * the icon's position, fits the popup to its content and lets placement() compute the corner. Each
 * hide records a time, from which justClosed() answers.
 */
#include "app/ShelfListPopup.h"

#include "platform/Scheduler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int gap = 2;
constexpr qint64 reopenGuardMs = 250;
} // namespace

ShelfListPopup::ShelfListPopup(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Brimvale"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the popup at its content's size hint as that changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

// Below the icon if it fits, else above, then clamped. With an icon top of 1058, a height of 400
// and an available area from 0 to 1039, above gives 656, which the clamp pulls to 640.
QPoint ShelfListPopup::placement(const QRect& icon, QSize size, const QRect& available) {
    int x = icon.center().x() - size.width() / 2;
    // QRect::right() is the last pixel inside, hence the + 1. The outer max lets the left edge win
    // when the popup is wider than the screen.
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    int y = icon.bottom() + 1 + gap;
    if (y + size.height() > available.bottom() + 1)
        y = icon.top() - gap - size.height();
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return {x, y};
}

void ShelfListPopup::popUp(const QRect& iconGeometry) {
    const QRect icon = iconGeometry.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : iconGeometry;
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    adjustSize();
    if (screen)
        move(placement(icon, sizeHint(), screen->availableGeometry()));
    show();
    raise();
    activateWindow();
}

bool ShelfListPopup::justClosed() const {
    // A negative time counts as not closed.
    return m_hiddenAtMs >= 0 && Scheduler::shared().monotonicMs() - m_hiddenAtMs < reopenGuardMs;
}

void ShelfListPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Q_EMIT appeared();
}

void ShelfListPopup::hideEvent(QHideEvent* event) {
    m_hiddenAtMs = Scheduler::shared().monotonicMs();
    QWidget::hideEvent(event);
}
