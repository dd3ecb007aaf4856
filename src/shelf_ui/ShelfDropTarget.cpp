/*
 * Answers the drag and hover events of one shelf window from an event filter. Enter and leave are
 * reported and passed on to the view, while drag events are consumed here. Each drag move is
 * judged afresh, and a drop is judged once more before ShelfDropIntake takes it.
 */
#include "shelf_ui/ShelfDropTarget.h"

#include "shelf_ui/ShelfDropIntake.h"
#include "shelf_ui/ShelfKeyMonitor.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QDropEvent>

namespace {
bool accepted(const QDropEvent& event) {
    // A drag from inside this process is one of our own.
    return !event.source() && event.mimeData() && ShelfDropIntake::accepts(*event.mimeData());
}

// Files dropped on a shelf are referenced where they lie: to the source it is a copy, whatever it proposed.
void acceptAsCopy(QDropEvent& event) {
    // Plain accept() keeps the action just set. Accepting a proposed move instead could lead the
    // source to delete files the shelf only refers to.
    event.setDropAction(Qt::CopyAction);
    event.accept();
}
} // namespace

ShelfDropTarget::ShelfDropTarget(ShelfWindowView* view)
    : QObject(view)
    , m_view(view) {
    view->setAcceptDrops(true);
    view->installEventFilter(this);
}

bool ShelfDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        ShelfKeyMonitor::handleShelfHover(m_view->shelfID(), true);
        return false;
    case QEvent::Leave:
        ShelfKeyMonitor::handleShelfHover(m_view->shelfID(), false);
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool ok = accepted(*drag);
        if (ok)
            acceptAsCopy(*drag);
        else
            drag->ignore();
        // Moves arrive in a stream, so the view is told only when the answer changes.
        if (m_view->isTargeted() != ok)
            m_view->setIsTargeted(ok);
        return true;
    }
    case QEvent::DragLeave:
        if (m_view->isTargeted())
            m_view->setIsTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Qt sends no DragLeave after a drop, so the highlight is cleared here.
        if (m_view->isTargeted())
            m_view->setIsTargeted(false);
        if (accepted(*drop) && ShelfDropIntake::handleShelfDrop(m_view->shelfID(), *drop->mimeData(), false))
            acceptAsCopy(*drop);
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}
