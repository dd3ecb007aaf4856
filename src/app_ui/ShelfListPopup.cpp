/*
 * Shows the shelf list in a frameless popup held against an anchor rectangle. popUp() sets the
 * anchor, sizes and places the window, then shows it; a later resize while visible places it again
 * from the same anchor. Showing and hiding also tell the tuck manager whether the pointer is
 * grabbed, and hiding records the time that justClosed() compares.
 */
#include "app_ui/ShelfListPopup.h"

#include "platform/Scheduler.h"
#include "platform_ui/Accessibility.h"
#include "windows_ui/PopupPlacement.h"
#include "windows_ui/ShelfTuckManager.h"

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
    // The layout holds the window at its size hint, so a change in the list resizes the popup and
    // resizeEvent() places it again.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

QPoint ShelfListPopup::placement(const QRect& icon, QSize size, const QRect& available) {
    return popupPlacement(icon, size, available);
}

void ShelfListPopup::popUp(const QRect& iconGeometry) {
    m_anchor = iconGeometry.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : iconGeometry;
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

// Again whenever the list grows or shrinks: the popup stays by its icon, on the panel's side, and on
// the screen.
void ShelfListPopup::place() {
    QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Until the popup is visible its size may not be final, so the hint is used.
    if (screen)
        move(placement(m_anchor, size().isValid() && isVisible() ? size() : sizeHint(),
                       screen->availableGeometry()));
}

void ShelfListPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible() && !m_anchor.isNull())
        place();
}

bool ShelfListPopup::justClosed() const {
    // -1 means not hidden yet. Hidden at 1000 ms, it answers true at 1249 and false at 1250.
    return m_hiddenAtMs >= 0 && Scheduler::shared().monotonicMs() - m_hiddenAtMs < reopenGuardMs;
}

void ShelfListPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShelfTuckManager::shared().setPointerGrabbed(true);
    Q_EMIT appeared();
}

void ShelfListPopup::hideEvent(QHideEvent* event) {
    m_hiddenAtMs = Scheduler::shared().monotonicMs();
    ShelfTuckManager::shared().setPointerGrabbed(false);
    QWidget::hideEvent(event);
}
