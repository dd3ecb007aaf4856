#include "app_ui/ShelfListPopup.h"

#include "platform/Scheduler.h"
#include "platform_ui/Accessibility.h"
#include "windows_ui/PopupPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr qint64 reopenGuardMs = 250;
} // namespace

ShelfListPopup::ShelfListPopup(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Brimvale"));
    Accessibility::setRole(this, QAccessible::PopupMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

QPoint ShelfListPopup::placement(const QRect& icon, QSize size, const QRect& available) {
    return popupPlacement(icon, size, available);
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
