#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class QKeyEvent;

// The keys a shelf answers while the pointer is over its window: Ctrl+V pastes, Ctrl+A selects every
// file, Space toggles Quick Look. One per shelf window, all served by a single application event filter
// (with many shelves, a filter each made every event of the program slow); it acts only for the shelf
// under the pointer and never while a text input has the focus (a shelf being renamed takes its space),
// and passes every other key on.
class ShelfKeyMonitor final : public QObject {
    Q_OBJECT
public:
    enum class Key { other, paste, selectAll, quickLook };
    using Action = std::function<void()>;

    ShelfKeyMonitor(const QUuid& shelfID, QObject* parent = nullptr);
    ~ShelfKeyMonitor() override;

    void setPasteAction(Action action) { m_paste = std::move(action); }
    void setSelectAllAction(Action action) { m_selectAll = std::move(action); }
    void setQuickLookAction(Action action) { m_quickLook = std::move(action); }

    // The shelf whose window the pointer is over; none when it is over no shelf window.
    static std::optional<QUuid>& currentPasteTargetShelfID();
    // The pointer moved over the shelf's window (`active`) or left it.
    static void handleShelfHover(const QUuid& shelfID, bool active);

    static Key keyOf(const QKeyEvent& event);
    static bool focusIsTextInput();

private:
    class ApplicationFilter;

    // The newest monitor of the shelf under the pointer, as the newest filter used to come first.
    static ShelfKeyMonitor* monitorForTarget();
    static QList<ShelfKeyMonitor*>& monitors();
    Key keyForShelf(const QEvent* event) const;
    bool handleKey(QEvent* event);

    QUuid m_shelfID;
    Action m_paste;
    Action m_selectAll;
    Action m_quickLook;
};
