/*
 * Makes shelf windows on request and keeps weak pointers to them, in one list of all made and one
 * map by shelf. open() asks window() first, which prefers the registry, and makes a window only
 * when none is found. Destroyed windows take themselves out of both records.
 */
#include "app_ui/ShelfWindowGroup.h"

#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfWindowRegistry.h"

#include <QAction>
#include <QWidget>

ShelfWindowGroup::ShelfWindowGroup(QObject* parent)
    : QObject(parent) {
}

ShelfWindowGroup::~ShelfWindowGroup() {
    closeAll();
}

void ShelfWindowGroup::closeAll() {
    m_byShelf.clear();
    // The list is emptied first, so the destroyed handlers that run during the deletes do not
    // change what is being walked.
    const auto windows = std::exchange(m_made, {});
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

void ShelfWindowGroup::hideAll() {
    for (const QPointer<QWidget>& window : std::as_const(m_made)) {
        if (window)
            window->hide();
    }
}

QWidget* ShelfWindowGroup::window(const QUuid& shelfID) const {
    if (QWidget* registered = ShelfWindowRegistry::shared().window(shelfID))
        return registered;
    // A window not registered yet (it has not appeared), or any more (it is closing).
    return m_byShelf.value(shelfID);
}

void ShelfWindowGroup::addWindowAction(QAction* action) {
    m_actions.append(action);
    for (const QPointer<QWidget>& window : std::as_const(m_made)) {
        if (window)
            window->addAction(action);
    }
}

void ShelfWindowGroup::open(const QUuid& shelfID) {
    if (shelfID.isNull() || m_creating.contains(shelfID))
        return;
    if (QWidget* existing = window(shelfID)) {
        existing->show();
        existing->raise();
        return;
    }
    // Showing the view can lead back here before it is registered; the mark makes such a nested
    // call return.
    m_creating.insert(shelfID);
    auto* view = new ShelfWindowView(shelfID);
    view->setAttribute(Qt::WA_DeleteOnClose);
    for (const QPointer<QAction>& action : std::as_const(m_actions)) {
        if (action)
            view->addAction(action);
    }
    m_made.append(view);
    m_byShelf.insert(shelfID, view);
    // Compares pointers because a newer window may already stand under the same shelf, and its
    // entry must stay.
    connect(view, &QObject::destroyed, this, [this, shelfID](QObject* gone) {
        m_made.removeIf([gone](const QPointer<QWidget>& made) { return !made || made.data() == gone; });
        if (auto it = m_byShelf.find(shelfID); it != m_byShelf.end() && (!*it || it->data() == gone))
            m_byShelf.erase(it);
    });
    view->show();
    m_creating.remove(shelfID);
    Q_EMIT windowOpened(shelfID, view);
}
