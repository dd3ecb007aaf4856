#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

class QAction;
class QWidget;

// The shelf windows, one per shelf UUID: asking for a shelf whose window exists, or is being made right
// now, brings that window forward instead of making a second one. The group owns the windows it makes;
// a closed window is destroyed. Which window shows which shelf is the shelf window registry's record.
// Main thread only.
class ShelfWindowGroup final : public QObject {
    Q_OBJECT
public:
    explicit ShelfWindowGroup(QObject* parent = nullptr);
    ~ShelfWindowGroup() override;

    // Opens the shelf's window or brings it forward. A null UUID opens nothing.
    void open(const QUuid& shelfID);
    // The shelf's registered window, else the window the group made for it that is not destroyed yet
    // (every shelf window of the program is made here); null when there is none. Never walks the
    // program's windows: the restore and the quit ask once per shelf.
    QWidget* window(const QUuid& shelfID) const;
    // Given to every window it makes, so their shortcuts work in each of them.
    void addWindowAction(QAction* action);
    // Destroys every window of the group now.
    void closeAll();
    // Orders every window of the group out, without closing it.
    void hideAll();

Q_SIGNALS:
    void windowOpened(const QUuid& shelfID, QWidget* window);

private:
    QList<QPointer<QWidget>> m_made;
    // The windows made, by shelf: the latest for each.
    QHash<QUuid, QPointer<QWidget>> m_byShelf;
    QSet<QUuid> m_creating;
    QList<QPointer<QAction>> m_actions;
};
