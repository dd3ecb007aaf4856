#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>

class QWidget;

// Which window shows which shelf, and the order in which they last came forward. Qt knows no stacking
// order: the hot keys' front-to-back order is the window manager's (_NET_CLIENT_LIST_STACKING) where it
// publishes one, else this record. A window registers when it
// first appears and leaves when it goes; a destroyed window is never handed out. Owns no window.
// Main thread only.
class ShelfWindowRegistry final {
public:
    // The program's registry: the shelf windows register here, the window group and the tuck manager
    // read it.
    static ShelfWindowRegistry& shared();

    QWidget* window(const QUuid& id) const;
    // Every registered shelf whose window still exists.
    QHash<QUuid, QWidget*> windows() const;
    // Replaces an earlier window of the same shelf and brings the shelf to the front.
    void add(const QUuid& id, QWidget* window);
    void remove(const QUuid& id);
    // Records the shelf shown by `window` as the front one; any other window changes nothing.
    void bringForward(QWidget* window);
    // The registered shelves, front first: as the window manager stacks them, else the one added or
    // brought forward last first.
    QList<QUuid> frontToBack() const;

private:
    QHash<QUuid, QPointer<QWidget>> m_windows;
    QList<QUuid> m_frontOrder;
};
