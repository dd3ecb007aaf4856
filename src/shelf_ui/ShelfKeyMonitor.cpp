#include "shelf_ui/ShelfKeyMonitor.h"

#include "windows_ui/ShelfTuckManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

ShelfKeyMonitor::ShelfKeyMonitor(const QUuid& shelfID, QObject* parent)
    : QObject(parent)
    , m_shelfID(shelfID) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

std::optional<QUuid>& ShelfKeyMonitor::currentPasteTargetShelfID() {
    static std::optional<QUuid> id;
    return id;
}

void ShelfKeyMonitor::handleShelfHover(const QUuid& shelfID, bool active) {
    std::optional<QUuid>& target = currentPasteTargetShelfID();
    if (!active) {
        // Another shelf may have taken the target meanwhile.
        if (target == shelfID)
            target.reset();
        return;
    }
    target = shelfID;
    ShelfTuckManager& tuckManager = ShelfTuckManager::shared();
    if (tuckManager.windowForShelf(shelfID))
        tuckManager.setActiveShelfID(shelfID);
}

ShelfKeyMonitor::Key ShelfKeyMonitor::keyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Shift makes other keys of these (capitals), so it takes them out.
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::ShiftModifier)) {
        if (event.key() == Qt::Key_V)
            return Key::paste;
        if (event.key() == Qt::Key_A)
            return Key::selectAll;
    }
    if (event.key() == Qt::Key_Space)
        return Key::quickLook;
    return Key::other;
}

bool ShelfKeyMonitor::focusIsTextInput() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    // Not by the input-method attribute: item views carry it for their type-ahead search.
    return combo && combo->isEditable();
}

ShelfKeyMonitor::Key ShelfKeyMonitor::keyForShelf(const QEvent* event) const {
    if (currentPasteTargetShelfID() != m_shelfID)
        return Key::other;
    const Key key = keyOf(*static_cast<const QKeyEvent*>(event));
    if (key == Key::other || focusIsTextInput())
        return Key::other;
    return key;
}

bool ShelfKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Ours before any shortcut of the focused window: the key press follows and is taken there.
        if (keyForShelf(event) != Key::other)
            event->accept();
        return false;
    }
    if (type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    switch (keyForShelf(event)) {
    case Key::other:
        return false;
    case Key::paste:
        if (m_paste)
            m_paste();
        break;
    case Key::selectAll:
        if (m_selectAll)
            m_selectAll();
        break;
    case Key::quickLook:
        if (m_quickLook)
            m_quickLook();
        break;
    }
    // Taken even when it changed nothing.
    event->accept();
    return true;
}
