/*
 * Routes paste, select-all and Space to the shelf under the pointer. handleShelfHover() records
 * that shelf as the shared target; a single event filter on the application looks up the target's
 * monitor for each key event and lets handleKey() decide. An accepted ShortcutOverride makes a
 * would-be shortcut arrive as a plain key press, and that press then runs the callback.
 */
#include "shelf_ui/ShelfKeyMonitor.h"

#include "windows_ui/ShelfTuckManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

class ShelfKeyMonitor::ApplicationFilter final : public QObject {
public:
    using QObject::QObject;

    // Installed on the application once, with the first monitor; it ends with the application.
    static void ensureInstalled() {
        // The pointer clears itself when the application deletes the filter, so a monitor made
        // under a later application installs a new one.
        static QPointer<ApplicationFilter> installed;
        QCoreApplication* app = QCoreApplication::instance();
        if (installed || !app)
            return;
        installed = new ApplicationFilter(app);
        installed->setObjectName(QStringLiteral("shelfKeyMonitor"));
        app->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        // The watched object plays no part in the choice: the hovered shelf picks the monitor.
        // Without one the event goes on untouched.
        ShelfKeyMonitor* monitor = monitorForTarget();
        return monitor && monitor->handleKey(event);
    }
};

ShelfKeyMonitor::ShelfKeyMonitor(const QUuid& shelfID, QObject* parent)
    : QObject(parent)
    , m_shelfID(shelfID) {
    ApplicationFilter::ensureInstalled();
    monitors().append(this);
}

ShelfKeyMonitor::~ShelfKeyMonitor() {
    // The list holds bare pointers, so a monitor has to leave it before it is gone.
    monitors().removeOne(this);
}

QList<ShelfKeyMonitor*>& ShelfKeyMonitor::monitors() {
    static QList<ShelfKeyMonitor*> all;
    return all;
}

ShelfKeyMonitor* ShelfKeyMonitor::monitorForTarget() {
    const std::optional<QUuid>& target = currentPasteTargetShelfID();
    if (!target)
        return nullptr;
    const QList<ShelfKeyMonitor*>& all = monitors();
    // Searched from the back: of two monitors for the same shelf, the one made last answers.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->m_shelfID == *target)
            return *it;
    }
    return nullptr;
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
    // Space counts with any modifiers, while Ctrl+Shift+V falls through to other.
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
    // A combo box that is not editable takes no text, so the shelf's keys still work while it has
    // the focus.
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    // Not by the input-method attribute: item views carry it for their type-ahead search.
    return combo && combo->isEditable();
}

ShelfKeyMonitor::Key ShelfKeyMonitor::keyForShelf(const QEvent* event) const {
    // An empty target equals no ID, so with no shelf hovered each key comes out as other.
    if (currentPasteTargetShelfID() != m_shelfID)
        return Key::other;
    const Key key = keyOf(*static_cast<const QKeyEvent*>(event));
    // Asked for the override and again for the press, so a text field with the focus gets its own
    // paste, select-all and space.
    if (key == Key::other || focusIsTextInput())
        return Key::other;
    return key;
}

bool ShelfKeyMonitor::handleKey(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours before any shortcut of the focused window: the key press follows and is taken there.
        if (keyForShelf(event) != Key::other)
            event->accept();
        return false;
    }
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
    // True stops the event at the filter, so the focused widget does not also act on the key.
    return true;
}
